// Requests to payment providers' own APIs (not the cloud): JSON or form
// bodies, a bearer credential, and the answer read as JSON when it is JSON.

export type ProviderFetch = (input: string, init: RequestInit) => Promise<Response>;

export interface ProviderAnswer {
  ok: boolean;
  status: number;
  body: Record<string, unknown>;
}

export interface ProviderRequest {
  method: "GET" | "POST";
  url: string;
  bearer?: string;
  json?: unknown;
  form?: Record<string, string>;
}

function asRecord(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};
}

/** A base address without its trailing slashes, so that paths join with one "/". */
export function joinUrl(base: string, path: string): string {
  return base.replace(/\/+$/, "") + path;
}

/** Sends one request; rejects only when no answer came back. */
export async function providerRequest(
  request: ProviderRequest,
  fetchImpl: ProviderFetch = (input, init) => fetch(input, init),
): Promise<ProviderAnswer> {
  const headers: Record<string, string> = {};
  if (request.bearer) headers.Authorization = "Bearer " + request.bearer;
  let body: string | undefined;
  if (request.form) {
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    body = new URLSearchParams(request.form).toString();
  } else if (request.json !== undefined) {
    headers["Content-Type"] = "application/json";
    body = JSON.stringify(request.json);
  }
  const response = await fetchImpl(request.url, { method: request.method, headers, body });
  const text = await response.text();
  let parsed: unknown;
  try {
    parsed = text.trim() === "" ? {} : JSON.parse(text);
  } catch {
    parsed = {};
  }
  return { ok: response.ok, status: response.status, body: asRecord(parsed) };
}

export function textField(record: Record<string, unknown>, key: string): string | undefined {
  const value = record[key];
  return typeof value === "string" && value !== "" ? value : undefined;
}

export function recordField(record: Record<string, unknown>, key: string): Record<string, unknown> {
  return asRecord(record[key]);
}
