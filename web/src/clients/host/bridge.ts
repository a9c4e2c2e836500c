// The host bridge: `window.__CVL_HOST__` exists only inside the station host.
// Screens never call it directly; they go through these wrappers.

/** One request through the shell's HTTP facility. */
export interface HostHttpRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  /** A JSON value sent as the JSON body; left out when there is none. */
  body?: unknown;
  /** The answer is wanted as text, never parsed by the shell. */
  responseType: "text";
  /** The shell's own time-out, in whole seconds (at least 1). */
  timeoutSeconds: number;
}

/** The shell's answer: `data` is the body as text (or already parsed, or absent). */
export interface HostHttpResponse {
  status: number;
  statusText?: string;
  headers?: Record<string, string>;
  data?: unknown;
}

/** The shell's HTTP facility, reached through the bridge global. */
export interface HostHttp {
  fetch(request: HostHttpRequest): Promise<HostHttpResponse>;
}

/** Undoes one `listen`. */
export type Unlisten = () => void;

/** What the bridge's `call` rejects with: the host's text and, when it gives one, the error's kind. */
export interface HostFailure {
  error: string;
  code?: string;
}

export interface HostBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Like `invoke`, but rejects with a `HostFailure`. */
  call?(name: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Calls one of the shell's facilities (files, paths, window, dialogs, …). */
  facility?(name: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Listens for a host event; the handler gets the event's JSON payload. */
  listen?(event: string, handler: (payload: unknown) => void): Unlisten;
  http?: HostHttp;
}

declare global {
  interface Window {
    __CVL_HOST__?: HostBridge;
    __CVL_LAUNCH_MODE__?: string;
    __CVL_STATION_PACKAGE__?: string;
  }
}

export function isInsideHost(): boolean {
  return typeof window !== "undefined" && window.__CVL_HOST__ !== undefined;
}

/** Calls a host command; rejects with the host's error text (a string). */
export async function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const host = window.__CVL_HOST__;
  if (!host) throw "not running inside the station host";
  return (await host.invoke(name, args)) as T;
}

/** True inside a host whose shell offers the HTTP facility. */
export function hasHostHttp(): boolean {
  return typeof window !== "undefined" && Boolean(window.__CVL_HOST__?.http);
}

/**
 * A failed host command whose kind the caller may branch on, such as
 * "already_running"; the message is the host's text, unchanged, and so is
 * the error's text form.
 */
export class HostCommandError extends Error {
  readonly code?: string;
  constructor(message: string, code?: string) {
    super(message);
    this.name = "HostCommandError";
    this.code = code;
  }
  override toString(): string {
    return this.message;
  }
}

function hostCommandError(failure: unknown): HostCommandError {
  if (failure !== null && typeof failure === "object" && "error" in failure) {
    const { error, code } = failure as { error: unknown; code?: unknown };
    return new HostCommandError(String(error), typeof code === "string" ? code : undefined);
  }
  return new HostCommandError(failure instanceof Error ? failure.message : String(failure));
}

/** Calls a host command; rejects with a `HostCommandError` that carries the failure's kind when the host gives one. */
export async function invokeWithKind<T = unknown>(
  name: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const host = window.__CVL_HOST__;
  if (!host) throw new HostCommandError("not running inside the station host");
  try {
    return (await (host.call ? host.call(name, args) : host.invoke(name, args))) as T;
  } catch (e) {
    throw hostCommandError(e);
  }
}

/** Sends one request through the shell's HTTP facility; rejects when the host has none. */
export async function hostHttpFetch(request: HostHttpRequest): Promise<HostHttpResponse> {
  const http = window.__CVL_HOST__?.http;
  if (!http) throw new Error("the host's HTTP facility is not available");
  return http.fetch(request);
}

/** True inside a host whose shell offers facilities (files, paths, updater, …). */
export function hasFacilities(): boolean {
  return typeof window !== "undefined" && typeof window.__CVL_HOST__?.facility === "function";
}

/** Calls a shell facility; rejects with the host's error text, or when the host has none. */
export async function facility<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const host = window.__CVL_HOST__;
  if (!host?.facility) throw "not running inside the station host";
  return (await host.facility(name, args)) as T;
}
