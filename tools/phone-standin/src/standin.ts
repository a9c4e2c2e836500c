// A restaurant's phone system on loopback: the sign-in and health paths of
// the four web-API phone systems the station can use, and a 3CX-form
// `/callcontrol` poll that reports demo calls, one of them from a loyalty
// customer of the cloud stand-in's demo restaurant.
import { randomBytes } from "node:crypto";
import { readFileSync } from "node:fs";
import {
  serveLoopback,
  notFound,
  type Answer,
  type Incoming,
  type LoopbackServer,
} from "../../payment-standins/src/http.js";

export interface DemoCaller {
  number: string;
  name: string;
}

export interface PhoneStandinOptions {
  port?: number;
  username?: string;
  password?: string;
  /** The JWT / API key RingCentral's JWT grant must carry. */
  apiKey?: string;
  /** When the first demo call rings, after start (ms). */
  firstCallAfterMs?: number;
  /** A new demo call this often (ms). */
  callEveryMs?: number;
  /** How long a demo call stays in the `/callcontrol` list (ms). */
  ringForMs?: number;
}

export interface PhoneStandin extends LoopbackServer {
  username: string;
  /** The next `count` sign-ins answer `status` (a phone system that is down). */
  failSignIns(count: number, status?: number): void;
  /** Sign-ins succeed without a token in the answer. */
  omitToken(omit: boolean): void;
  /** Who the demo calls come from, in turn. */
  callers: DemoCaller[];
}

const FIXTURE = new URL("../../cloud-standin/fixtures/demo-restaurant.json", import.meta.url);

/** The demo restaurant's first loyalty customer with a phone, then a caller nobody knows. */
export function demoCallers(): DemoCaller[] {
  const callers: DemoCaller[] = [];
  try {
    const fixture = JSON.parse(readFileSync(FIXTURE, "utf8")) as {
      loyalty?: { customers?: { name?: string; phone?: string }[] };
    };
    const known = fixture.loyalty?.customers?.find((c) => c.phone);
    if (known?.phone) callers.push({ number: known.phone, name: known.name ?? "" });
  } catch {
    // without the fixture the unknown caller still rings
  }
  callers.push({ number: "07700 900777", name: "" });
  return callers;
}

interface DemoCall {
  id: string;
  Caller: string;
  CallerName: string;
  State: string;
}

export async function startPhoneStandin(options: PhoneStandinOptions = {}): Promise<PhoneStandin> {
  const username = options.username ?? "station";
  const password = options.password ?? "standin";
  const apiKey = options.apiKey ?? "standin-jwt";
  const token = "ps-" + randomBytes(12).toString("hex");
  const firstCallAfterMs = options.firstCallAfterMs ?? 5_000;
  const callEveryMs = options.callEveryMs ?? 60_000;
  const ringForMs = options.ringForMs ?? 30_000;
  const startedAt = Date.now();
  const callers = demoCallers();
  let failures = 0;
  let failureStatus = 500;
  let withoutToken = false;

  /** The calls ringing now: the n-th starts at first + n × every and rings for `ringForMs`. */
  function ringing(now: number): DemoCall[] {
    const calls: DemoCall[] = [];
    const elapsed = now - startedAt - firstCallAfterMs;
    if (elapsed < 0) return calls;
    const last = Math.floor(elapsed / callEveryMs);
    for (let n = Math.max(0, last - Math.ceil(ringForMs / callEveryMs)); n <= last; n++) {
      const start = startedAt + firstCallAfterMs + n * callEveryMs;
      if (now - start >= ringForMs) continue;
      const caller = callers[n % callers.length];
      calls.push({
        id: "standin-call-" + (n + 1),
        Caller: caller.number,
        CallerName: caller.name,
        State: "Ringing",
      });
    }
    return calls;
  }

  const signIn = (accepted: boolean, body: object): Answer => {
    if (failures > 0) {
      failures -= 1;
      return { status: failureStatus, body: { error: "phone system unavailable" } };
    }
    if (!accepted) return { status: 401, body: { error: "invalid credentials" } };
    return { status: 200, body: withoutToken ? { status: "ok" } : body };
  };

  const matches = (body: Incoming["body"]) => body.username === username && body.password === password;

  const handler = (request: Incoming): Answer => {
    const path = request.rawPath;
    if (request.method === "POST") {
      switch (path) {
        case "/webclient/api/Login/GetAccessToken":
          return signIn(matches(request.body), {
            Status: "AuthSuccess",
            Token: { access_token: token, token_type: "Bearer", expires_in: 3600 },
            Version: "20.0-standin",
          });
        case "/restapi/oauth/token": {
          const body = request.body;
          const accepted =
            body.grant_type === "password"
              ? matches(body)
              : body.grant_type === "urn:ietf:params:oauth:grant-type:jwt-bearer" &&
                body.assertion === apiKey;
          return signIn(accepted, { access_token: token, token_type: "bearer", expires_in: 3600 });
        }
        case "/api/v1/oauth/token":
          return signIn(matches(request.body), {
            access_token: token,
            token_type: "bearer",
            expires_in: 3600,
          });
        case "/api/authenticate":
          return signIn(matches(request.body), { token });
      }
      return notFound;
    }
    switch (path) {
      case "/webclient/api/Health":
      case "/api/v1/health":
      case "/api/status":
        return { status: 200, body: { status: "ok" } };
      case "/restapi/v1.0":
        return { status: 200, body: { uri: "/restapi/v1.0", versionString: "1.0-standin" } };
      case "/callcontrol":
        return { status: 200, body: ringing(Date.now()) };
    }
    return notFound;
  };

  const signInPaths = new Set([
    "webclient/api/Login/GetAccessToken",
    "restapi/oauth/token",
    "api/v1/oauth/token",
    "api/authenticate",
  ]);
  const server = await serveLoopback(
    handler,
    (parts) => (signInPaths.has(parts.join("/")) ? null : token),
    options.port ?? 0,
  );
  return {
    ...server,
    username,
    callers,
    failSignIns(count, status = 500) {
      failures = count;
      failureStatus = status;
    },
    omitToken(omit) {
      withoutToken = omit;
    },
  };
}
