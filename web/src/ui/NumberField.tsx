// A number input for the forms: half-typed texts such as "-" or "." are kept
// while typing, and the value is settled when the field is left.
import { useState, type InputHTMLAttributes } from "react";
import "./styles/catalogue.css";

export type NumberFieldValue = number | "";

export interface NumberFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange"> {
  value: NumberFieldValue | null | undefined;
  onChange: (value: NumberFieldValue) => void;
  /** Used when the text is not a number; 0 by default. */
  fallback?: number;
  clamp?: (value: number) => number;
  /** What an emptied field settles on; the fallback by default. */
  emptyValue?: number;
}

const PARTIAL = new Set(["", "-", ".", "-."]);

function shown(value: NumberFieldValue | null | undefined, fallback: number): string {
  if (value === "" || value === null || value === undefined) return "";
  return Number.isFinite(value) ? String(value) : String(fallback);
}

export function NumberField({
  value,
  onChange,
  fallback = 0,
  clamp,
  emptyValue,
  onBlur,
  className,
  ...rest
}: NumberFieldProps) {
  const [draft, setDraft] = useState<string | null>(null);
  const text = draft ?? shown(value, fallback);
  return (
    <input
      {...rest}
      className={"cvl-number-field" + (className ? " " + className : "")}
      inputMode="decimal"
      value={text}
      onChange={(e) => {
        const next = e.target.value.trim();
        if (PARTIAL.has(next)) {
          setDraft(next);
          onChange("");
        } else if (Number.isFinite(Number(next))) {
          setDraft(next);
          onChange(Number(next));
        }
      }}
      onBlur={(e) => {
        const parsed = Number(text);
        const settled =
          text.trim() === "" ? (emptyValue ?? fallback) : Number.isFinite(parsed) ? parsed : fallback;
        setDraft(null);
        onChange(clamp ? clamp(settled) : settled);
        onBlur?.(e);
      }}
    />
  );
}
