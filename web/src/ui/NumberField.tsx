// A number input for forms that hold a number: half-typed texts such as "-" or
// "12," are kept while typing, a comma counts as the decimal point, and the
// value is settled when the field is left. A keystroke that cannot make a
// number is not taken, so the field never holds text that saves another value.
import { useState, type InputHTMLAttributes } from "react";
import { readAmount } from "../lib/inputRules";
import "./styles/catalogue.css";

export type NumberFieldValue = number | "";

export interface NumberFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange"> {
  value: NumberFieldValue | null | undefined;
  onChange: (value: NumberFieldValue) => void;
  /** Used when the value held is not a finite number; 0 by default. */
  fallback?: number;
  clamp?: (value: number) => number;
  /** What an emptied field settles on; the fallback by default. */
  emptyValue?: number;
}

const PARTIAL = /^-?[.,]?$/;

function shown(value: NumberFieldValue | null | undefined, fallback: number): string {
  if (value === "" || value === null || value === undefined) return "";
  return Number.isFinite(value) ? String(value) : String(fallback);
}

function numberOf(text: string): number | null {
  const reading = readAmount(text, { negative: true });
  return "value" in reading ? reading.value : null;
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
      autoComplete="off"
      {...rest}
      type="text"
      className={"cvl-number-field" + (className ? " " + className : "")}
      inputMode="decimal"
      value={text}
      onChange={(e) => {
        const next = e.target.value.trim();
        const n = numberOf(next);
        if (PARTIAL.test(next)) {
          setDraft(next);
          onChange("");
        } else if (n !== null) {
          setDraft(next);
          onChange(n);
        }
      }}
      onBlur={(e) => {
        const n = numberOf(text);
        const settled = text.trim() === "" ? (emptyValue ?? fallback) : (n ?? fallback);
        setDraft(null);
        onChange(clamp ? clamp(settled) : settled);
        onBlur?.(e);
      }}
    />
  );
}
