// Secrets are cut out of error texts and contexts before they leave the page
// or reach the local copy.
const SEPARATOR = `["'\\s:=]*`;
const TEXT_RULES: [RegExp, string][] = [
  [new RegExp(`api[_-]?key${SEPARATOR}[A-Za-z0-9_-]{20,}`, "gi"), "api_key=[REDACTED]"],
  [new RegExp(`secret${SEPARATOR}[A-Za-z0-9_-]{20,}`, "gi"), "secret=[REDACTED]"],
  [new RegExp(`token${SEPARATOR}[A-Za-z0-9_-]{20,}`, "gi"), "token=[REDACTED]"],
  [new RegExp(`password${SEPARATOR}[^\\s"']+`, "gi"), "password=[REDACTED]"],
];

export function redactText(text: string | null | undefined): string {
  if (!text) return "Unknown error";
  let out = text;
  for (const [pattern, replacement] of TEXT_RULES) out = out.replace(pattern, replacement);
  return out;
}

const SECRET_KEY_PARTS = ["password", "secret", "token", "apikey", "api_key", "auth", "credential"];

function isSecretKey(key: string): boolean {
  const lower = key.toLowerCase();
  return SECRET_KEY_PARTS.some((part) => lower.includes(part));
}

/** Secret-looking keys get "[REDACTED]", at any depth; a list comes out keyed by position. */
export function redactContext(
  value: unknown,
  seen: WeakSet<object> = new WeakSet(),
): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  if (!value || typeof value !== "object") return out;
  if (seen.has(value)) return out;
  seen.add(value);
  for (const [key, item] of Object.entries(value as Record<string, unknown>)) {
    if (isSecretKey(key)) out[key] = "[REDACTED]";
    else if (item && typeof item === "object") out[key] = redactContext(item, seen);
    else out[key] = item;
  }
  return out;
}
