// What the payment stand-ins and the phone-system stand-in share: one loopback
// server with CORS, bodies read as JSON or as a form, JSON answers, and a
// record of each request (without its credentials) for tests to look at.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

export type JsonObject = { [key: string]: unknown };

export interface RecordedRequest {
  method: string;
  /** The path as it came, still percent-encoded. */
  rawPath: string;
  body: JsonObject;
  /** Whether a bearer credential came with it, and whether it was the right one. */
  auth: "none" | "accepted" | "refused";
}

export interface Answer {
  status: number;
  body?: unknown;
}

export interface Incoming {
  method: string;
  rawPath: string;
  /** The path split at "/" and each part decoded. */
  parts: string[];
  body: JsonObject;
  bearer: string | null;
}

export type Handler = (request: Incoming) => Answer | Promise<Answer>;

export interface LoopbackServer {
  url: string;
  port: number;
  requests: RecordedRequest[];
  close(): Promise<void>;
}

const MAX_BODY = 256 * 1024;

function readBody(request: IncomingMessage): Promise<JsonObject> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    request.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size > MAX_BODY) {
        reject(new Error("body too large"));
        request.destroy();
        return;
      }
      chunks.push(chunk);
    });
    request.on("end", () => {
      const text = Buffer.concat(chunks).toString("utf8");
      if (text.trim() === "") return resolve({});
      if ((request.headers["content-type"] ?? "").includes("application/x-www-form-urlencoded"))
        return resolve(Object.fromEntries(new URLSearchParams(text)));
      try {
        const parsed: unknown = JSON.parse(text);
        resolve(
          typeof parsed === "object" && parsed !== null && !Array.isArray(parsed)
            ? (parsed as JsonObject)
            : {},
        );
      } catch {
        resolve({});
      }
    });
    request.on("error", reject);
  });
}

function cors(request: IncomingMessage): Record<string, string> {
  return {
    "Access-Control-Allow-Origin": request.headers.origin ?? "*",
    "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
    "Access-Control-Allow-Headers": "Content-Type, Authorization, X-API-Key",
    "Access-Control-Max-Age": "600",
  };
}

/**
 * Serves `handler` on 127.0.0.1 (port 0 picks a free one). `expectedBearer`
 * returns the credential a request must carry, or null when none is needed.
 */
export function serveLoopback(
  handler: Handler,
  expectedBearer: (parts: string[]) => string | null,
  port = 0,
): Promise<LoopbackServer> {
  const requests: RecordedRequest[] = [];
  const server: Server = createServer((request: IncomingMessage, response: ServerResponse) => {
    void (async () => {
      const headers = cors(request);
      if (request.method === "OPTIONS") return void response.writeHead(204, headers).end();
      const rawPath = (request.url ?? "/").split("?")[0];
      const parts = rawPath
        .split("/")
        .filter((p) => p !== "")
        .map((p) => decodeURIComponent(p));
      const authorization = request.headers.authorization ?? "";
      const bearer = authorization.startsWith("Bearer ") ? authorization.slice(7) : null;
      let answer: Answer;
      let body: JsonObject = {};
      let auth: RecordedRequest["auth"] = bearer === null ? "none" : "accepted";
      try {
        body = await readBody(request);
        const wanted = expectedBearer(parts);
        if (wanted !== null && bearer !== wanted) {
          auth = "refused";
          answer = {
            status: 401,
            body: {
              error: {
                type: "invalid_request_error",
                message: "Invalid API Key provided",
              },
            },
          };
        } else {
          answer = await handler({
            method: request.method ?? "GET",
            rawPath,
            parts,
            body,
            bearer,
          });
        }
      } catch (error) {
        answer = {
          status: 500,
          body: {
            error: {
              message: error instanceof Error ? error.message : "stand-in failure",
            },
          },
        };
      }
      requests.push({ method: request.method ?? "GET", rawPath, body, auth });
      if (requests.length > 500) requests.splice(0, requests.length - 500);
      const text = answer.body === undefined ? "" : JSON.stringify(answer.body);
      response.writeHead(answer.status, {
        ...headers,
        ...(text ? { "Content-Type": "application/json; charset=utf-8" } : {}),
        "Content-Length": Buffer.byteLength(text),
      });
      response.end(text);
    })();
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => {
      const { port: bound } = server.address() as AddressInfo;
      resolve({
        url: "http://127.0.0.1:" + bound,
        port: bound,
        requests,
        close: () =>
          new Promise<void>((done) => {
            server.closeAllConnections();
            server.close(() => done());
          }),
      });
    });
  });
}

export const notFound: Answer = {
  status: 404,
  body: { error: { message: "Unknown stand-in path" } },
};
