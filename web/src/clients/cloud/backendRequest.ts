// Every request of the page to the cloud goes through `backendRequest`: URL,
// client, authorisation and tenant headers, transport, time-out, one token
// refresh on 401, and one English error text for every failure.
import { performanceSampler } from "../../lib/performanceSampler";
import { API_URL, apiUrl } from "./apiBase";
import { httpErrorText } from "./httpErrorText";
import { tokenManager } from "./tokenManager";
import { pageTransport, type Transport, type TransportResponse } from "./transport";

export { tokenManager, setTokenManagerStationMode } from "./tokenManager";

export const REQUEST_CANCELLED = "Request cancelled.";
export const REQUEST_TIMED_OUT = "Request timed out. Please try again.";
export const SESSION_EXPIRED = "Session expired. Please login again.";
export const SESSION_EXPIRED_EVENT = "auth:session-expired";
export const DEFAULT_TIMEOUT_MS = 15000;
const REFRESH_TIMEOUT_MS = 8000;

const AUTH_PATHS = [
  "/auth/staff-login",
  "/auth/admin-login",
  "/auth/forgot-password",
  "/auth/reset-password",
  "/auth/refresh",
];

export interface RequestOptions {
  method?: string;
  body?: unknown;
  headers?: Record<string, string>;
  token?: string;
  tenantId?: string;
  skipAuth?: boolean;
  omitTenantHeader?: boolean;
  timeoutMs?: number;
  signal?: AbortSignal;
}

/**
 * The kind of a failed request, for callers to branch on; the text is for
 * people and may be reworded. An HTTP answer's kind comes from its status,
 * except that a cloud saying in its own words that it takes no such method
 * counts as `method_not_allowed` whatever the status.
 */
export type BackendErrorCode =
  | "cancelled"
  | "timed_out"
  | "unreachable"
  | "session_expired"
  | "sign_in_refused"
  | "invalid"
  | "refused"
  | "not_found"
  | "method_not_allowed"
  | "failed";

/** The cloud's refusal of a request: a 4xx other than 408 (time-out) and 429 (too many requests). */
export function isRefusalStatus(status: number): boolean {
  return status >= 400 && status <= 499 && status !== 408 && status !== 429;
}

/** The kind of a failed HTTP answer with this status and text. */
export function httpFailureCode(status: number, text: string): BackendErrorCode {
  const lower = text.toLowerCase();
  if (status === 405 || lower.includes("request failed (405)") || lower.includes("method not allowed")) {
    return "method_not_allowed";
  }
  if (status === 400 || status === 422) return "invalid";
  if (status === 401 || status === 403) return "refused";
  if (status === 404) return "not_found";
  return "failed";
}

/** A failed request: the English text, its kind, and the status when an HTTP answer caused it. */
export class BackendError extends Error {
  readonly status?: number;
  readonly code: BackendErrorCode;
  constructor(message: string, status?: number, code?: BackendErrorCode) {
    super(message);
    this.name = "BackendError";
    this.status = status;
    this.code = code ?? (status !== undefined ? httpFailureCode(status, message) : "failed");
  }
}

export function isAuthPath(path: string): boolean {
  const normalised = path.startsWith("/") ? path : "/" + path;
  return AUTH_PATHS.some((prefix) => normalised.startsWith(prefix));
}

let transportOverride: Transport | null = null;

/** For tests: a transport in place of the page's own. */
export function setTransportForTests(transport: Transport | null): void {
  transportOverride = transport;
}

function transport(): Transport {
  return transportOverride ?? pageTransport();
}

class TimedOut extends Error {}
class Cancelled extends Error {}

/** One transfer, raced against its time-out and the caller's cancellation. */
async function transfer(
  method: string,
  url: string,
  headers: Record<string, string>,
  body: unknown,
  timeoutMs: number,
  signal?: AbortSignal,
): Promise<TransportResponse> {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  let onAbort: (() => void) | undefined;
  const guards = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      controller.abort();
      reject(new TimedOut());
    }, timeoutMs);
    if (signal) {
      onAbort = () => {
        controller.abort();
        reject(new Cancelled());
      };
      signal.addEventListener("abort", onAbort, { once: true });
    }
  });
  const started = performance.now();
  try {
    return await Promise.race([
      transport()({ method, url, headers, body, timeoutMs, signal: controller.signal }),
      guards,
    ]);
  } catch (e) {
    if (e instanceof Cancelled || signal?.aborted)
      throw new BackendError(REQUEST_CANCELLED, undefined, "cancelled");
    if (e instanceof TimedOut || isAbortOrTimeout(e))
      throw new BackendError(REQUEST_TIMED_OUT, undefined, "timed_out");
    throw new BackendError(
      ("Network error — could not reach " + url + ". " + messageOf(e).trim()).trim(),
      undefined,
      "unreachable",
    );
  } finally {
    performanceSampler.noteApi(performance.now() - started);
    clearTimeout(timer);
    if (signal && onAbort) signal.removeEventListener("abort", onAbort);
    guards.catch(() => {});
  }
}

function isAbortOrTimeout(e: unknown): boolean {
  const name = e && typeof e === "object" && "name" in e ? String((e as { name: unknown }).name) : "";
  return name === "AbortError" || name === "TimeoutError";
}

function messageOf(e: unknown): string {
  if (e instanceof Error) return e.message;
  return String(e ?? "");
}

function isOk(status: number): boolean {
  return status >= 200 && status <= 299;
}

function parseAnswer<T>(response: TransportResponse): T {
  if (response.status === 204 || response.text === "") return undefined as T;
  return JSON.parse(response.text) as T;
}

function failure(response: TransportResponse): BackendError {
  return new BackendError(
    httpErrorText(response.status, response.statusText, response.text),
    response.status,
  );
}

function signOut(): never {
  tokenManager.clear();
  window.dispatchEvent(new Event(SESSION_EXPIRED_EVENT));
  throw new BackendError(SESSION_EXPIRED, undefined, "session_expired");
}

/** The parsed JSON answer, or undefined for an empty answer. */
export async function backendRequest<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
  if (options.signal?.aborted) throw new BackendError(REQUEST_CANCELLED, undefined, "cancelled");
  const timeoutMs = options.timeoutMs ?? DEFAULT_TIMEOUT_MS;
  const method = options.method ?? "GET";
  const url = apiUrl(path);
  const authPath = isAuthPath(path);
  const carriesAuth = !options.skipAuth && !authPath;

  const headers: Record<string, string> = {
    "Content-Type": "application/json",
    "X-Cvl-Client": "full",
    ...options.headers,
  };
  if (carriesAuth) {
    const token = options.token ?? tokenManager.getToken();
    if (token) headers.Authorization = "Bearer " + token;
  }
  if (!options.omitTenantHeader && !authPath) {
    const tenantId = options.tenantId ?? tokenManager.getTenantId();
    if (tenantId) headers["X-Tenant-Id"] = tenantId;
  }

  const response = await transfer(method, url, headers, options.body, timeoutMs, options.signal);
  if (response.status === 401 && carriesAuth) {
    return refreshAndRetry<T>(method, url, headers, options.body, timeoutMs);
  }
  if (!isOk(response.status)) throw failure(response);
  return parseAnswer<T>(response);
}

// A refused refresh (any 4xx but 408 and 429: the cloud does not take the
// refresh token, or an answer without a token) signs the station out, so
// that no caller takes the refresh's refusal for its own request's; a
// refresh that fails on the network, is throttled or meets a server error
// fails only this request and keeps the tokens, so a cloud outage does not
// sign staff out.
// A 403 to the request repeated with the fresh token keeps its text and
// status, and is the sign-in's fault (`sign_in_refused`), not the request's.
async function refreshAndRetry<T>(
  method: string,
  url: string,
  headers: Record<string, string>,
  body: unknown,
  timeoutMs: number,
): Promise<T> {
  const refreshToken = tokenManager.getRefreshToken();
  if (!refreshToken) signOut();
  const refreshed = await transfer(
    "POST",
    apiUrl("/auth/refresh", API_URL),
    { "Content-Type": "application/json" },
    { refreshToken },
    Math.min(timeoutMs, REFRESH_TIMEOUT_MS),
  );
  if (isRefusalStatus(refreshed.status)) signOut();
  if (!isOk(refreshed.status)) throw failure(refreshed);
  let token: unknown;
  try {
    token = (JSON.parse(refreshed.text) as { token?: unknown } | null)?.token;
  } catch {
    token = undefined;
  }
  if (typeof token !== "string" || token === "") signOut();
  tokenManager.setToken(token);

  const retried = await transfer(
    method,
    url,
    { ...headers, Authorization: "Bearer " + token },
    body,
    timeoutMs,
  );
  if (retried.status === 401) signOut();
  if (retried.status === 403) {
    const refused = failure(retried);
    throw new BackendError(refused.message, refused.status, "sign_in_refused");
  }
  if (!isOk(retried.status)) throw failure(retried);
  return parseAnswer<T>(retried);
}
