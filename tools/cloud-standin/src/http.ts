// The HTTP plumbing every route shares: bodies, CORS and JSON answers.
import type { IncomingMessage, ServerResponse } from "node:http";
import type { Json, JsonObject } from "./json.js";

export class HttpFailure extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

const MAX_BODY = 1024 * 1024;

export function readBody(request: IncomingMessage): Promise<Json | undefined> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    request.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size > MAX_BODY) {
        reject(new HttpFailure(413, "Request body too large"));
        request.destroy();
        return;
      }
      chunks.push(chunk);
    });
    request.on("end", () => {
      const text = Buffer.concat(chunks).toString("utf8");
      if (text.trim() === "") return resolve(undefined);
      try {
        resolve(JSON.parse(text) as Json);
      } catch {
        reject(new HttpFailure(400, "Request body is not valid JSON"));
      }
    });
    request.on("error", reject);
  });
}

export function asObject(body: Json | undefined): JsonObject {
  return body && typeof body === "object" && !Array.isArray(body) ? body : {};
}

export function bearerOf(request: IncomingMessage): string | null {
  const header = request.headers.authorization ?? "";
  return header.startsWith("Bearer ") ? header.slice(7) : null;
}

export function corsHeaders(request: IncomingMessage): Record<string, string> {
  const origin = request.headers.origin;
  return {
    "Access-Control-Allow-Origin": origin ?? "*",
    ...(origin ? { "Access-Control-Allow-Credentials": "true", Vary: "Origin" } : {}),
    "Access-Control-Allow-Methods": "GET, POST, PUT, PATCH, DELETE, OPTIONS",
    "Access-Control-Allow-Headers":
      "Content-Type, Authorization, X-Cvl-Client, X-Tenant-Id, Idempotency-Key, X-Requested-With, X-SignalR-User-Agent, User-Agent",
    "Access-Control-Max-Age": "600",
  };
}

export function sendJson(request: IncomingMessage, response: ServerResponse, status: number, body?: Json): void {
  const text = body === undefined ? "" : JSON.stringify(body);
  response.writeHead(status, {
    ...corsHeaders(request),
    ...(text !== "" ? { "Content-Type": "application/json; charset=utf-8" } : {}),
    "Content-Length": Buffer.byteLength(text),
  });
  response.end(text);
}
