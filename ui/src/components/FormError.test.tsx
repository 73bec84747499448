import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { FormError } from './FormError';

describe('FormError', () => {
  it.each([null, undefined, ''])('renders nothing for %j', (message) => {
    const { container } = render(<FormError message={message} />);
    expect(container.innerHTML).toBe('');
  });

  it('announces the sentence as an alert with the form class and any extra class', () => {
    render(<FormError message="The folder could not be read." className="picker__error" />);
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toBe('The folder could not be read.');
    expect(alert.className).toBe('form__error picker__error');
  });
});
