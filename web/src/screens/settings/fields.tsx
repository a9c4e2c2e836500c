// The settings screen's form controls: each one shows a field of the shown
// record and saves it as it is edited.
import type { ReactNode } from "react";
import { isSecretMarker, type CompleteRestaurantSettings } from "../../settings";
import { NumberField } from "../../shared/NumberField";
import type { NumberRule } from "./settingsRules";
import { useSettingsForm } from "./settingsForm";

type FieldKey = keyof CompleteRestaurantSettings & string;

function valueOf(record: CompleteRestaurantSettings, key: string): unknown {
  return (record as unknown as Record<string, unknown>)[key];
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
}: {
  field: FieldKey;
  label: string;
  type?: "text" | "email" | "tel" | "url" | "password";
  multiline?: boolean;
  maxLength?: number;
  placeholder?: string;
  transform?: (text: string) => string;
}) {
  const { record, saveField } = useSettingsForm();
  const raw = valueOf(record, field);
  // Secrets the vault has not given back show as empty, never as the placeholder.
  const value = type === "password" && isSecretMarker(raw) ? "" : typeof raw === "string" ? raw : "";
  const onChange = (text: string) => void saveField(field, transform ? transform(text) : text);
  return (
    <label className="cvl-bo-field">
      {label}
      {multiline ? (
        <textarea
          name={field}
          rows={3}
          value={value}
          placeholder={placeholder}
          onChange={(e) => onChange(e.target.value)}
        />
      ) : (
        <input
          name={field}
          type={type}
          value={value}
          maxLength={maxLength}
          placeholder={placeholder}
          autoComplete={type === "password" ? "off" : undefined}
          onChange={(e) => onChange(e.target.value)}
        />
      )}
    </label>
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

/** A number input that saves while typing and settles (0 when emptied, then the clamp) when left. */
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
        onChange={onSave}
      />
    </label>
  );
}
