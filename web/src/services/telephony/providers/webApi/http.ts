// Requests to a phone system's web API: through the shell's HTTP facility
// inside the station (whose scope admits the saved phone-system server), the
// browser's fetch elsewhere. Every request gives up after 2,500 ms.
import { hasHostHttp, hostHttpFetch } from "../../../../clients/host/bridge";

export const REQUEST_TIMEOUT_MS = 2500;

export interface WebRequest {
  method: "GET" | "POST";
  path: string;
  headers?: Record<string, string>;
  /** Sent as JSON. */
  json?: unknown;
  /** Sent as an urlencoded form. */
  form?: Record<string, string>;
}

export interface WebAnswer {
  status: number;
  ok: boolean;
  text: string;
  /** The body read as JSON, or null. */
  data: unknown;
}

export type WebRequester = (url: string, request: WebRequest) => Promise<WebAnswer>;

/** The server without trailing slashes plus the path; "https://" when the server has no scheme. */
export function requestUrl(server: string, path: string): string {
  const base = server.trim().replace(/\/+$/, "");
  return (/^[a-z][a-z0-9+.-]*:\/\//i.test(base) ? base : "https://" + base) + path;
}

function answer(status: number, text: string): WebAnswer {
  let data: unknown;
  try {
    data = text ? JSON.parse(text) : null;
  } catch {
    data = null;
  }
  return { status, ok: status >= 200 && status < 300, text, data };
}

function formBody(form: Record<string, string>): string {
  return new URLSearchParams(form).toString();
}

function withTimeout<T>(work: (signal: AbortSignal) => Promise<T>): Promise<T> {
  const controller = new AbortController();
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => {
      controller.abort();
      reject(new Error(`request timed out after ${REQUEST_TIMEOUT_MS} ms`));
    }, REQUEST_TIMEOUT_MS);
    work(controller.signal).then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error instanceof Error ? error : new Error(String(error)));
      },
    );
  });
}

const hostRequester: WebRequester = (url, request) =>
  withTimeout(async () => {
    const headers: Record<string, string> = { Accept: "application/json", ...request.headers };
    let body: unknown;
    if (request.form) {
      headers["Content-Type"] = "application/x-www-form-urlencoded";
      body = formBody(request.form);
    } else if (request.json !== undefined) body = request.json;
    const reply = await hostHttpFetch({
      method: request.method,
      url,
      headers,
      ...(body !== undefined ? { body } : {}),
      responseType: "text",
      timeoutSeconds: Math.ceil(REQUEST_TIMEOUT_MS / 1000),
    });
    const text =
      typeof reply.data === "string" ? reply.data : reply.data == null ? "" : JSON.stringify(reply.data);
    return answer(reply.status, text);
  });

const fetchRequester: WebRequester = (url, request) =>
  withTimeout(async (signal) => {
    const headers: Record<string, string> = { Accept: "application/json", ...request.headers };
    let body: string | undefined;
    if (request.form) {
      headers["Content-Type"] = "application/x-www-form-urlencoded";
      body = formBody(request.form);
    } else if (request.json !== undefined) {
      headers["Content-Type"] = "application/json";
      body = JSON.stringify(request.json);
    }
    const response = await fetch(url, { method: request.method, headers, body, signal });
    return answer(response.status, await response.text());
  });

/** The shell's facility inside the station, the browser's fetch elsewhere, or null without either. */
export function defaultRequester(): WebRequester | null {
  if (hasHostHttp()) return hostRequester;
  if (typeof fetch === "function") return fetchRequester;
  return null;
}

export const NO_FETCH = "No fetch available for HTTP VoIP transport";
