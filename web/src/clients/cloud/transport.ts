// The two ways a cloud request travels: the shell's HTTP facility inside the
// host, the browser's fetch elsewhere. Both answer status, status text and body text.
import { hostHttpFetch, isInsideHost } from "../host/bridge";

export interface TransportRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  /** A JSON value, or undefined for no body. */
  body: unknown;
  timeoutMs: number;
  /** Fires on the caller's cancellation or the time-out (fetch only). */
  signal?: AbortSignal;
}

export interface TransportResponse {
  status: number;
  statusText: string;
  text: string;
}

export type Transport = (request: TransportRequest) => Promise<TransportResponse>;

function answerText(data: unknown): string {
  if (data === undefined || data === null) return "";
  if (typeof data === "string") return data;
  return JSON.stringify(data);
}

export const hostTransport: Transport = async (request) => {
  const answer = await hostHttpFetch({
    method: request.method,
    url: request.url,
    headers: request.headers,
    ...(request.body !== undefined ? { body: request.body } : {}),
    responseType: "text",
    timeoutSeconds: Math.max(1, Math.ceil(request.timeoutMs / 1000)),
  });
  return {
    status: answer.status,
    statusText: answer.statusText ?? String(answer.status),
    text: answerText(answer.data),
  };
};

export const fetchTransport: Transport = async (request) => {
  const response = await fetch(request.url, {
    method: request.method,
    headers: request.headers,
    body: request.body !== undefined ? JSON.stringify(request.body) : undefined,
    signal: request.signal,
  });
  return { status: response.status, statusText: response.statusText, text: await response.text() };
};

export function pageTransport(): Transport {
  return isInsideHost() ? hostTransport : fetchTransport;
}
