interface FormErrorProps {
  /** The sentence to show; nothing renders while it is empty. */
  message: string | null | undefined;
  /** Extra class for dialogs that place the sentence differently. */
  className?: string;
}

/** A form's failure sentence, announced to screen readers as it appears. */
export function FormError({ message, className }: FormErrorProps) {
  if (!message) return null;
  return (
    <p className={className ? `form__error ${className}` : 'form__error'} role="alert">
      {message}
    </p>
  );
}
