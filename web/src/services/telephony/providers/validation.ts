// Field-by-field checks of a provider configuration against its schema.
import type { ProviderConfig, ProviderField } from "./types";

export interface FieldError {
  key: string;
  message: string;
}

// CR, LF and the other C0/C1 controls: a server, user or secret holding them
// would add lines to an AMI action or headers to a SIP request.
// eslint-disable-next-line no-control-regex
const CONTROL_CHARACTERS = /[\u0000-\u001f\u007f-\u009f]/;

export function hasControlCharacters(text: string): boolean {
  return CONTROL_CHARACTERS.test(text);
}

function isEmpty(value: unknown): boolean {
  return value === undefined || value === null || (typeof value === "string" && value.trim() === "");
}

function checkField(field: ProviderField, value: unknown): string | null {
  if (isEmpty(value)) return field.required ? `${field.label} is required` : null;
  if (
    typeof value === "string" &&
    field.type !== "number" &&
    field.type !== "boolean" &&
    hasControlCharacters(value)
  )
    return `${field.label} must not contain control characters`;
  switch (field.type) {
    case "number": {
      const n = typeof value === "number" ? value : Number(String(value).trim());
      if (typeof value === "boolean" || !Number.isFinite(n)) return `${field.label} must be a number`;
      if (field.min !== undefined && n < field.min) return `${field.label} must be ≥ ${field.min}`;
      if (field.max !== undefined && n > field.max) return `${field.label} must be ≤ ${field.max}`;
      return null;
    }
    case "select":
      return field.options?.some((o) => o.value === String(value))
        ? null
        : `${field.label} has an invalid value`;
    default:
      if (field.pattern && !new RegExp(field.pattern).test(String(value)))
        return field.patternMessage ?? `${field.label} format is invalid`;
      return null;
  }
}

/** Every failing field, in schema order. */
export function validateFields(fields: readonly ProviderField[], values: ProviderConfig): FieldError[] {
  const errors: FieldError[] = [];
  for (const field of fields) {
    const message = checkField(field, values[field.key]);
    if (message) errors.push({ key: field.key, message });
  }
  return errors;
}
