// One row of the stand-in's route table. Each concern keeps its rows in its
// own module under routes/; server.ts only walks the table.
import type { IncomingMessage } from "node:http";
import type { OrdersHub } from "../hub.js";
import type { Json, JsonObject, Session, StaffFixture, StandinState } from "../state.js";

export type Method = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

/** "control": test-only rows, served only with `control`; "public": no sign-in; "session": a bearer token of the tenant. */
export type Access = "control" | "public" | "session";

export const API = "/api";

export interface Reply {
  status: number;
  body?: Json;
  /** Bytes sent as they are (an image), in place of a JSON body. */
  raw?: { type: string; bytes: Buffer };
}

export interface RouteContext {
  request: IncomingMessage;
  url: URL;
  /** The pattern's groups, URL-decoded. */
  params: string[];
  state: StandinState;
  hub: OrdersHub;
  log: (line: string) => void;
  /** The request body as an object ({} when empty or not an object). */
  body(): Promise<JsonObject>;
  /** Set for "session" rows. */
  session: Session;
  staff: StaffFixture | undefined;
}

export interface Route {
  method: Method;
  access: Access;
  /** The full path: exact text, or a pattern whose groups become params. */
  path: string | RegExp;
  handle(context: RouteContext): Reply | Promise<Reply>;
}

export const ok = (body?: Json): Reply => ({ status: 200, body });
export const created = (body: Json): Reply => ({ status: 201, body });
export const noContent = (): Reply => ({ status: 204 });

export function matchRoute(route: Route, path: string): string[] | null {
  if (typeof route.path === "string") return route.path === path ? [] : null;
  const match = route.path.exec(path);
  return match ? match.slice(1).map((group) => decodeURIComponent(group ?? "")) : null;
}
