// The sign-in and health requests of the four web-API phone systems. A
// provider counts as signed in only on a verified sign-in: a refusal, a
// server error or a failed request is an error, never a made-up token.
import { errorText } from "../../serviceLog";
import { ProviderError } from "../baseProvider";
import type { ProviderConfig } from "../types";
import { requestUrl, type WebAnswer, type WebRequest, type WebRequester } from "./http";
import type { HealthAnswer, PhoneSystemTransport, ReportedCall } from "./transport";

interface SignInPlan {
  request: WebRequest;
  token(answer: WebAnswer): string | null;
  missingToken: string;
  version?(answer: WebAnswer): string | null;
}

export interface WebApiPlan {
  /** The name in "<name> auth HTTP <status>". */
  name: string;
  signIn(config: ProviderConfig): SignInPlan;
  healthPath: string;
  /** Read the remote version from a healthy answer. */
  healthVersion?(answer: WebAnswer): string | null;
}

function str(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

function field(data: unknown, ...path: string[]): string | null {
  let node: unknown = data;
  for (const key of path) {
    if (typeof node !== "object" || node === null) return null;
    node = (node as Record<string, unknown>)[key];
  }
  return typeof node === "string" && node !== "" ? node : null;
}

function base64(text: string): string {
  return btoa(String.fromCharCode(...new TextEncoder().encode(text)));
}

export const THREE_CX_PLAN: WebApiPlan = {
  name: "3CX",
  signIn: (c) => ({
    request: {
      method: "POST",
      path: "/webclient/api/Login/GetAccessToken",
      json: { SecurityCode: "", username: str(c.username), password: str(c.password) },
    },
    token: (a) =>
      field(a.data, "access_token") ?? field(a.data, "token") ?? field(a.data, "Token", "access_token"),
    missingToken: "3CX auth: no access token in response",
    version: (a) => field(a.data, "Version"),
  }),
  healthPath: "/webclient/api/Health",
};

export const RINGCENTRAL_PLAN: WebApiPlan = {
  name: "RingCentral",
  signIn: (c) => {
    const apiKey = str(c.apiKey);
    const password = str(c.password);
    const form: Record<string, string> =
      apiKey && !password
        ? { grant_type: "urn:ietf:params:oauth:grant-type:jwt-bearer", assertion: apiKey }
        : { grant_type: "password", username: str(c.username), password };
    const client = str(c.clientId) || str(c.accountId);
    const secret = str(c.clientSecret) || apiKey;
    const headers: Record<string, string> = {};
    if (client && secret) headers.Authorization = "Basic " + base64(`${client}:${secret}`);
    else if (apiKey) headers.Authorization = "Bearer " + apiKey;
    return {
      request: { method: "POST", path: "/restapi/oauth/token", form, headers },
      token: (a) => field(a.data, "access_token"),
      missingToken: "RingCentral: missing access_token",
    };
  },
  healthPath: "/restapi/v1.0",
  healthVersion: (a) => field(a.data, "uri"),
};

export const BT_CLOUD_VOICE_PLAN: WebApiPlan = {
  name: "BT Cloud Voice",
  signIn: (c) => ({
    request: {
      method: "POST",
      path: "/api/v1/oauth/token",
      json: {
        grant_type: "password",
        username: str(c.username),
        password: str(c.password),
        client_id: str(c.clientId) || str(c.accountId),
        client_secret: str(c.clientSecret) || str(c.apiKey),
      },
      headers: str(c.apiKey) ? { "X-API-Key": str(c.apiKey) } : ({} as Record<string, string>),
    },
    token: (a) => field(a.data, "access_token"),
    missingToken: "BT: missing access_token",
  }),
  healthPath: "/api/v1/health",
};

export const GAMMA_PLAN: WebApiPlan = {
  name: "Gamma",
  signIn: (c) => ({
    request: {
      method: "POST",
      path: "/api/authenticate",
      json: {
        username: str(c.username),
        password: str(c.password),
        apiKey: str(c.apiKey),
        accountId: str(c.accountId),
      },
    },
    token: (a) => field(a.data, "token") ?? field(a.data, "access_token"),
    missingToken: "Gamma: missing token",
  }),
  healthPath: "/api/status",
};

/** The calls of a 3CX `/callcontrol` answer: elements with an id (id or DN) and a caller. */
export function callControlCalls(data: unknown): ReportedCall[] {
  const list = Array.isArray(data)
    ? data
    : typeof data === "object" && data !== null && Array.isArray((data as { value?: unknown }).value)
      ? (data as { value: unknown[] }).value
      : [];
  const calls: ReportedCall[] = [];
  for (const item of list) {
    if (typeof item !== "object" || item === null) continue;
    const record = item as Record<string, unknown>;
    const id = str(record.id ?? record.DN);
    const caller = str(record.Caller ?? record.caller);
    if (!id || !caller) continue;
    const name = str(record.CallerName ?? record.callerName).trim();
    calls.push({ callId: id, number: caller, ...(name ? { displayName: name } : {}) });
  }
  return calls;
}

export class WebApiTransport implements PhoneSystemTransport {
  private token: string | null = null;
  private version: string | null = null;
  private server = "";
  private pollTimer: ReturnType<typeof setInterval> | null = null;
  private readonly seen = new Set<string>();
  private pollIntervalMs = 0;

  constructor(
    private readonly plan: WebApiPlan,
    private readonly requester: WebRequester,
    /** Polls `/callcontrol` (3CX) when the configuration gives an interval. */
    private readonly pollsCallControl = false,
  ) {}

  private send(request: WebRequest): Promise<WebAnswer> {
    return this.requester(requestUrl(this.server, request.path), request);
  }

  private authorised(): Record<string, string> {
    return this.token ? { Authorization: "Bearer " + this.token } : {};
  }

  async authenticate(config: ProviderConfig): Promise<void> {
    this.server = str(config.server);
    this.pollIntervalMs = Number(config.pollIntervalMs) > 0 ? Number(config.pollIntervalMs) : 0;
    this.token = null;
    const plan = this.plan.signIn(config);
    let answer: WebAnswer;
    try {
      answer = await this.send(plan.request);
    } catch (error) {
      throw new ProviderError(errorText(error), true);
    }
    if (!answer.ok)
      throw new ProviderError(
        `${this.plan.name} auth HTTP ${answer.status}`,
        answer.status >= 500 || answer.status === 429,
      );
    const token = plan.token(answer);
    if (!token) throw new ProviderError(plan.missingToken, false);
    this.token = token;
    this.version = plan.version?.(answer) ?? this.version;
  }

  listen(onCall: (call: ReportedCall) => void): void {
    if (!this.pollsCallControl || this.pollIntervalMs <= 0 || this.pollTimer) return;
    this.pollTimer = setInterval(() => void this.poll(onCall), this.pollIntervalMs);
  }

  private async poll(onCall: (call: ReportedCall) => void): Promise<void> {
    try {
      const answer = await this.send({ method: "GET", path: "/callcontrol", headers: this.authorised() });
      if (!answer.ok) return;
      for (const call of callControlCalls(answer.data)) {
        if (this.seen.has(call.callId)) continue;
        this.seen.add(call.callId);
        onCall(call);
      }
    } catch {
      // a missed poll is made up by the next one
    }
  }

  async health(): Promise<HealthAnswer> {
    if (!this.token) return { healthy: false, message: "not signed in" };
    try {
      const answer = await this.send({
        method: "GET",
        path: this.plan.healthPath,
        headers: this.authorised(),
      });
      if (!answer.ok) return { healthy: false, message: `health HTTP ${answer.status}` };
      this.version = this.plan.healthVersion?.(answer) ?? this.version;
      return { healthy: true, message: `health HTTP ${answer.status}` };
    } catch (error) {
      return { healthy: false, message: errorText(error) };
    }
  }

  async disconnect(): Promise<void> {
    if (this.pollTimer) clearInterval(this.pollTimer);
    this.pollTimer = null;
    this.seen.clear();
    this.token = null;
  }

  remoteVersion(): string | null {
    return this.version;
  }
}
