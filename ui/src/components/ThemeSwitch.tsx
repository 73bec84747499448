import { useId } from 'react';
import { useThemeStore, type ThemePreference } from '../stores/themeStore';

const OPTIONS: readonly { value: ThemePreference; label: string }[] = [
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
  { value: 'system', label: 'System' },
];

export function ThemeSwitch() {
  const preference = useThemeStore((state) => state.preference);
  const setPreference = useThemeStore((state) => state.setPreference);
  const name = useId();
  return (
    <fieldset className="segmented">
      <legend className="segmented__legend">Appearance</legend>
      <div className="segmented__options">
        {OPTIONS.map((option) => (
          <label
            key={option.value}
            className={`segmented__option${preference === option.value ? ' is-selected' : ''}`}
          >
            <input
              type="radio"
              name={name}
              value={option.value}
              checked={preference === option.value}
              onChange={() => {
                setPreference(option.value);
              }}
            />
            <span>{option.label}</span>
          </label>
        ))}
      </div>
    </fieldset>
  );
}
