// The one input for amounts the back office takes (prices, rates, fees,
// deposits): a text field with the decimal pad, so a typed comma reaches the
// form as typed instead of being emptied or dropped by a number input. The
// form keeps the text and reads it with `readAmount`; the field shows the
// reading's problem once it has been left.
import { useState, type InputHTMLAttributes } from "react";
import { amountTextProblem, type AmountRule } from "../lib/inputRules";
import { useTranslation } from "../i18n/useTranslation";
import type { TranslationValues } from "../i18n/translate";

export interface AmountFieldProps extends Omit<
  InputHTMLAttributes<HTMLInputElement>,
  "value" | "onChange" | "type" | "inputMode"
> {
  value: string;
  onChange: (text: string) => void;
  rule?: AmountRule;
  /** The screen's translator, when its panel has a language of its own. */
  t?: (key: string, values?: TranslationValues) => string;
}

export function AmountField({ value, onChange, rule, t, onBlur, ...rest }: AmountFieldProps) {
  const own = useTranslation();
  const translate = t ?? own.t;
  const [left, setLeft] = useState(false);
  const problem = left ? amountTextProblem(value, rule) : null;
  return (
    <>
      <input
        autoComplete="off"
        {...rest}
        type="text"
        inputMode="decimal"
        value={value}
        aria-invalid={problem !== null ? true : rest["aria-invalid"]}
        onChange={(e) => onChange(e.target.value)}
        onBlur={(e) => {
          setLeft(true);
          onBlur?.(e);
        }}
      />
      {problem && (
        <span className="cvl-bo-error" role="alert" data-amount-problem={rest.name}>
          {translate(problem.key, problem.values)}
        </span>
      )}
    </>
  );
}
