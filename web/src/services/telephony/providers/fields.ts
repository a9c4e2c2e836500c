// The configuration forms of the providers: one base list, Generic SIP's own
// list, and key-by-key overrides of the base list for the other providers.
import type { ProviderConfig, ProviderField, ProviderSchema } from "./types";

const COUNTRY_CODE_FIELD: ProviderField = {
  key: "defaultCountryCode",
  label: "Default Country Code",
  type: "string",
  defaultValue: "44",
  pattern: "^\\d{1,4}$",
  patternMessage: "Digits only (1–4)",
};

export const BASE_FIELDS: readonly ProviderField[] = [
  { key: "server", label: "Server / API URL", type: "string", required: true },
  { key: "port", label: "Port", type: "number", min: 1, max: 65535, defaultValue: 5060 },
  { key: "username", label: "Username", type: "string", required: true },
  { key: "password", label: "Password", type: "password", required: true, secret: true },
  { key: "extension", label: "Extension", type: "string" },
  { key: "accountId", label: "Account ID", type: "string" },
  { key: "apiKey", label: "API Key", type: "password", secret: true },
  COUNTRY_CODE_FIELD,
  {
    key: "simulateIncomingOnConnect",
    label: "Simulate Incoming on Connect",
    type: "boolean",
    defaultValue: false,
  },
];

export const GENERIC_SIP_FIELDS: readonly ProviderField[] = [
  { key: "server", label: "SIP Server", type: "string", required: true },
  { key: "port", label: "Port", type: "number", required: true, min: 1, max: 65535, defaultValue: 5060 },
  {
    key: "transport",
    label: "Transport",
    type: "select",
    required: true,
    defaultValue: "udp",
    options: [
      { value: "udp", label: "UDP" },
      { value: "tcp", label: "TCP" },
      { value: "tls", label: "TLS" },
    ],
  },
  { key: "username", label: "Username", type: "string", required: true },
  { key: "password", label: "Password", type: "password", required: true, secret: true },
  { key: "extension", label: "Extension", type: "string" },
  {
    key: "expires",
    label: "Register Expires (sec)",
    type: "number",
    min: 60,
    max: 86400,
    defaultValue: 3600,
  },
  {
    key: "keepaliveIntervalMs",
    label: "Keepalive Interval (ms)",
    type: "number",
    min: 0,
    max: 600000,
    defaultValue: 30000,
  },
  {
    key: "localPort",
    label: "Local Bind Port",
    type: "number",
    min: 0,
    max: 65535,
    defaultValue: 0,
    description: "0 = ephemeral",
  },
  COUNTRY_CODE_FIELD,
  {
    key: "simulateIncomingOnRegister",
    label: "Simulate Incoming on Register",
    type: "boolean",
    defaultValue: false,
  },
];

export const RINGCENTRAL_PLATFORM_URL = "https://platform.ringcentral.com";

type Override = Partial<ProviderField> & { key: string };

/** Overrides per provider: named base fields change, new keys are added at the end. */
const OVERRIDES: Record<string, readonly Override[]> = {
  "3cx": [
    { key: "server", label: "3CX Server URL", required: true },
    { key: "port", label: "HTTPS Port", defaultValue: 443 },
    { key: "username", label: "3CX Username", required: true },
    { key: "password", label: "3CX Password", required: true, secret: true },
    { key: "extension", label: "Extension" },
  ],
  ringcentral: [
    { key: "server", label: "API Base URL", required: true, defaultValue: RINGCENTRAL_PLATFORM_URL },
    { key: "accountId", label: "Account ID / Client ID", required: true },
    { key: "username", required: false },
    { key: "password", required: false, secret: true },
    { key: "apiKey", label: "JWT / API Key", secret: true },
    { key: "clientId", label: "OAuth Client ID", type: "string" },
    { key: "clientSecret", label: "OAuth Client Secret", type: "password", secret: true },
  ],
  bt_cloud_voice: [
    { key: "server", label: "BT Cloud Voice API URL", required: true },
    { key: "username", required: true },
    { key: "password", required: true },
    { key: "apiKey", label: "API Key", secret: true },
    { key: "accountId", label: "Account / Tenant ID" },
  ],
  gamma: [
    { key: "server", label: "Gamma / Horizon API URL", required: true },
    { key: "username", required: true },
    { key: "password", required: true },
    { key: "accountId", label: "Account ID" },
    { key: "apiKey", label: "API Key", secret: true },
    { key: "extension", label: "CLI / Extension" },
  ],
  asterisk: [
    { key: "server", label: "AMI Host", required: true },
    { key: "port", label: "AMI Port", required: true, defaultValue: 5038 },
    { key: "username", label: "AMI Username", required: true },
    { key: "password", label: "AMI Secret", required: true, secret: true },
    { key: "extension", label: "Extension context" },
  ],
  freepbx: [
    { key: "server", label: "FreePBX Host", required: true },
    { key: "port", label: "AMI Port", defaultValue: 5038 },
    { key: "username", label: "AMI Username", required: true },
    { key: "password", label: "AMI Secret", required: true, secret: true },
    { key: "apiKey", label: "FreePBX REST Token (optional)", secret: true },
    { key: "extension", label: "Extension" },
  ],
};

function withOverrides(overrides: readonly Override[]): ProviderField[] {
  const byKey = new Map(overrides.map((o) => [o.key, o]));
  const fields = BASE_FIELDS.map((field) => ({ ...field, ...byKey.get(field.key) }));
  for (const o of overrides)
    if (!BASE_FIELDS.some((f) => f.key === o.key)) fields.push({ label: o.key, type: "string", ...o });
  return fields;
}

/** The provider's own list, else Generic SIP's list for "generic_sip", else the base list. */
export function fieldsFor(providerId: string): ProviderField[] {
  const overrides = OVERRIDES[providerId];
  if (overrides) return withOverrides(overrides);
  if (providerId === "generic_sip") return GENERIC_SIP_FIELDS.map((f) => ({ ...f }));
  return BASE_FIELDS.map((f) => ({ ...f }));
}

export function schemaFor(providerId: string): ProviderSchema {
  return { providerId, fields: fieldsFor(providerId) };
}

/** Every field's default value, keyed. */
export function schemaDefaults(schema: ProviderSchema): ProviderConfig {
  const defaults: ProviderConfig = {};
  for (const field of schema.fields)
    if (field.defaultValue !== undefined) defaults[field.key] = field.defaultValue;
  return defaults;
}

export function isSecretField(field: ProviderField): boolean {
  return field.secret === true || field.type === "password";
}

// --- Generic SIP's transport and port ---

export type SipTransport = "udp" | "tcp" | "tls";

export const SIP_TRANSPORTS: readonly SipTransport[] = ["udp", "tcp", "tls"];

export function defaultSipPort(transport: unknown): number {
  return transport === "tls" ? 5061 : 5060;
}

/**
 * A new configuration that changes the transport without giving a port moves
 * a port that is still a transport default to the new transport's default; a
 * port the user chose stays.
 */
export function portFollowingTransport(previous: ProviderConfig, next: ProviderConfig): ProviderConfig {
  const result = { ...previous, ...next };
  const changed = next.transport !== undefined && next.transport !== previous.transport;
  const portGiven = next.port !== undefined && next.port !== null && next.port !== "";
  const port = Number(previous.port);
  if (changed && !portGiven && (port === 5060 || port === 5061 || previous.port === undefined))
    result.port = defaultSipPort(next.transport);
  return result;
}
