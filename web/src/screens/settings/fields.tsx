// The settings screen's form controls: each one shows a field of the shown
// record and saves it once per edit: a typed value when the field is left or
// typing pauses, a choice at once.
import { useState, type InputHTMLAttributes, type ReactNode } from "react";
import { isSecretMarker, type CompleteRestaurantSettings } from "../../services/settings";
import { type InputProblem } from "../../lib/inputRules";
import { NumberField } from "../../ui/NumberField";
import { useDeferredCommit, useDeferredText } from "./deferredSave";
import type { NumberRule } from "./settingsRules";
import { useSettingsForm } from "./settingsForm";

type FieldKey = keyof CompleteRestaurantSettings & string;

function valueOf(record: CompleteRestaurantSettings, key: string): unknown {
  return (record as unknown as Record<string, unknown>)[key];
}

function FieldProblem({ problem }: { problem: InputProblem | null }) {
  const { t } = useSettingsForm();
  if (!problem) return null;
  return (
    <span className="cvl-bo-error" role="alert">
      {t(problem.key, problem.values)}
    </span>
  );
}

export function Section({ title, children, id }: { title: string; children: ReactNode; id?: string }) {
  return (
    <section className="cvl-bo-section cvl-settings-section" data-section={id}>
      <h3>{title}</h3>
      {children}
    </section>
  );
}

export function TextSetting({
  field,
  label,
  type = "text",
  multiline,
  maxLength,
  placeholder,
  transform,
  check,
}: {
  field: FieldKey;
  label: string;
  type?: "text" | "email" | "tel" | "url" | "password";
  multiline?: boolean;
  maxLength?: number;
  placeholder?: string;
  transform?: (text: string) => string;
  /** A problem keeps the typed text from being saved and is shown under the field. */
  check?: (text: string) => InputProblem | null;
}) {
  const { record, saveField } = useSettingsForm();
  const raw = valueOf(record, field);
  // Secrets the vault has not given back show as empty, never as the placeholder.
  const value = type === "password" && isSecretMarker(raw) ? "" : typeof raw === "string" ? raw : "";
  const text = useDeferredText(value, (typed) => void saveField(field, typed), check);
  const onChange = (typed: string) => text.onChange(transform ? transform(typed) : typed);
  return (
    <label className="cvl-bo-field">
      {label}
      {multiline ? (
        <textarea
          name={field}
          rows={3}
          value={text.value}
          placeholder={placeholder}
          onChange={(e) => onChange(e.target.value)}
          onBlur={text.onBlur}
        />
      ) : (
        <input
          name={field}
          type={type}
          value={text.value}
          maxLength={maxLength}
          placeholder={placeholder}
          autoComplete={type === "password" ? "off" : undefined}
          onChange={(e) => onChange(e.target.value)}
          onBlur={text.onBlur}
        />
      )}
      <FieldProblem problem={text.problem} />
    </label>
  );
}

/** A plain text input over a value that `save` stores, saved once per edit. */
export function DeferredTextInput({
  value,
  save,
  ...rest
}: Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "onBlur"> & {
  value: string;
  save: (text: string) => void;
  name: string;
}) {
  const text = useDeferredText(value, save);
  return (
    <input
      {...rest}
      value={text.value}
      onChange={(e) => text.onChange(e.target.value)}
      onBlur={text.onBlur}
    />
  );
}

export function CheckSetting({ field, label }: { field: FieldKey; label: string }) {
  const { record, saveField } = useSettingsForm();
  return (
    <label className="cvl-bo-check">
      <input
        type="checkbox"
        name={field}
        checked={valueOf(record, field) === true}
        onChange={(e) => void saveField(field, e.target.checked)}
      />
      {label}
    </label>
  );
}

export function SelectSetting({
  field,
  label,
  options,
}: {
  field: FieldKey;
  label: string;
  options: readonly { value: string; label: string }[];
}) {
  const { record, saveField } = useSettingsForm();
  const raw = valueOf(record, field);
  return (
    <label className="cvl-bo-field">
      {label}
      <select
        name={field}
        value={typeof raw === "string" ? raw : ""}
        onChange={(e) => void saveField(field, e.target.value)}
      >
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
    </label>
  );
}

/**
 * A number input saved once per edit: a typed number after a pause, and the
 * settled value (0 when emptied, then the clamp) when the field is left. A
 * number the rule's check refuses is shown as a problem and not saved.
 */
export function NumberSetting({
  name,
  label,
  value,
  rule,
  onSave,
  step,
}: {
  name: string;
  label: string;
  value: unknown;
  rule: NumberRule;
  onSave: (value: number | "") => void;
  step?: number;
}) {
  const [problem, setProblem] = useState<InputProblem | null>(null);
  const { schedule, flush, cancel } = useDeferredCommit<number>(onSave);
  const shown =
    value === "" ? "" : typeof value === "number" && Number.isFinite(value) ? value : rule.fallback;
  return (
    <label className="cvl-bo-field">
      {label}
      <NumberField
        name={name}
        value={shown}
        fallback={rule.fallback}
        emptyValue={0}
        clamp={rule.clamp}
        step={step}
        onChange={(typed) => {
          // A half-typed or emptied field waits for the value it settles on.
          if (typed === "" || typed === shown) return cancel();
          const found = rule.check?.(typed) ?? null;
          setProblem(found);
          if (found) cancel();
          else schedule(typed);
        }}
        onBlur={flush}
      />
      <FieldProblem problem={problem} />
    </label>
  );
}
