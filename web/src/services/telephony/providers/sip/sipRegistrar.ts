// Keeps the station registered with the phone system as a SIP extension:
// REGISTER with digest authentication, registering again before the grant runs out.
import type { ConnectionStatus } from "../../types";
import type { SipTransport } from "../fields";
import { header, headerParam } from "./sipMessages";
import type { SipAgentInfo, SipAgentOptions, SipRequest, SipResponse, SipUserAgent } from "./userAgent";

export const REGISTRAR_TIMEOUT_MS = 5000;
export const TIMER_B_MS = 4000;

export type RegistrationFailure = "auth_failure" | "server_unavailable" | "network_disconnect" | "unknown";

export class SipRegistrationError extends Error {
  constructor(
    message: string,
    readonly reason: RegistrationFailure,
    readonly statusCode?: number,
  ) {
    super(message);
    this.name = "SipRegistrationError";
  }
}

/** Why a registration failed, from the registrar's status code or the error's text. */
export function failureReason(status: number | undefined, message = ""): RegistrationFailure {
  if (status === 401 || status === 403 || status === 407) return "auth_failure";
  if (status === 408 || status === 500 || status === 503) return "server_unavailable";
  const text = message.toLowerCase();
  if (/enotfound|econnrefused|etimedout|timeout|getaddrinfo/.test(text)) return "server_unavailable";
  if (/econnreset|epipe|network|socket/.test(text)) return "network_disconnect";
  return "unknown";
}

export interface RegistrarConfig {
  server: string;
  port: number;
  transport: SipTransport;
  username: string;
  password: string;
  extension: string;
  expires: number;
  keepaliveIntervalMs: number;
  localPort: number;
  tlsKey?: string;
  tlsCert?: string;
}

export interface RegistrarEvents {
  onStatus(status: ConnectionStatus): void;
  /** A registration that failed after the first one (a re-registration, an agent error). */
  onFailure(error: SipRegistrationError): void;
}

function hostPart(server: string): string {
  return server.includes(":") && !server.startsWith("[") ? `[${server}]` : server;
}

function randomHex(bytes: number): string {
  const data = new Uint8Array(bytes);
  crypto.getRandomValues(data);
  return Array.from(data, (b) => b.toString(16).padStart(2, "0")).join("");
}

/** Seconds the registrar granted: Expires, else the first Contact's expires, else what was asked. */
export function grantedSeconds(response: SipResponse, asked: number): number {
  const expires = Number(header(response, "expires"));
  if (header(response, "expires") !== undefined && Number.isFinite(expires)) return expires;
  const contact = header(response, "contact");
  const param = contact ? Number(headerParam(contact, "expires")) : NaN;
  return Number.isFinite(param) ? param : asked;
}

export class SipRegistrar {
  private agent: SipAgentInfo | null = null;
  private callId = "";
  private fromTag = "";
  private cseq = 1;
  private contactHost = "";
  private contactPort = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private registered = false;
  private readonly unlisten: (() => void)[] = [];

  constructor(
    private readonly ua: SipUserAgent,
    private readonly config: RegistrarConfig,
    private readonly events: RegistrarEvents,
  ) {}

  get agentId(): string | null {
    return this.agent?.agentId ?? null;
  }

  isRegistered(): boolean {
    return this.registered;
  }

  /** Starts the agent when needed and registers; rejects with a `SipRegistrationError`. */
  async register(): Promise<void> {
    if (!this.agent) await this.startAgent();
    await this.sendRegister(this.config.expires);
  }

  /** REGISTER with Expires 0 (errors ignored), then the agent stops. */
  async unregister(): Promise<void> {
    this.clearTimer();
    const agent = this.agent;
    if (agent && this.registered) {
      try {
        await this.sendRegister(0);
      } catch {
        // the registrar lets the binding run out by itself
      }
    }
    this.registered = false;
    this.agent = null;
    for (const off of this.unlisten.splice(0)) off();
    if (agent) await this.ua.stop(agent.agentId).catch(() => undefined);
    this.events.onStatus("disconnected");
  }

  private async startAgent(): Promise<void> {
    const c = this.config;
    const options: SipAgentOptions = {
      transport: c.transport,
      server: c.server,
      port: c.port,
      localPort: c.localPort,
      credentials: { user: c.username, password: c.password },
      timerB: TIMER_B_MS,
    };
    if (c.transport === "tls" && c.tlsKey && c.tlsCert) options.tls = { key: c.tlsKey, cert: c.tlsCert };
    if (c.keepaliveIntervalMs > 0)
      options.keepaliveTargets = [
        { uri: `sip:${hostPart(c.server)}:${c.port}`, interval: c.keepaliveIntervalMs },
      ];
    try {
      this.agent = await this.ua.start(options);
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      const reason = failureReason(undefined, message);
      throw new SipRegistrationError(
        message || "SIP registration failed",
        reason === "unknown" ? "server_unavailable" : reason,
      );
    }
    this.callId = `cvl-${Date.now()}-${randomHex(6)}`;
    this.fromTag = await this.ua.generateTag();
    this.cseq = 1;
    this.contactHost = this.agent.publicAddress;
    this.contactPort = this.agent.localPort;
    const id = this.agent.agentId;
    this.unlisten.push(
      this.ua.onError((event) => {
        if (event.agentId !== id) return;
        const reason = failureReason(undefined, event.message);
        this.events.onFailure(
          new SipRegistrationError(event.message, reason === "unknown" ? "network_disconnect" : reason),
        );
      }),
    );
  }

  private buildRegister(expires: number): SipRequest {
    const c = this.config;
    const host = hostPart(c.server);
    const user = c.extension || c.username;
    const transport = c.transport.toUpperCase();
    const aor = `sip:${user}@${host}`;
    return {
      method: "REGISTER",
      uri: `sip:${host}:${c.port};transport=${transport}`,
      headers: {
        From: `<${aor}>;tag=${this.fromTag}`,
        To: `<${aor}>`,
        "Call-ID": this.callId,
        CSeq: `${this.cseq} REGISTER`,
        Contact: `<sip:${user}@${hostPart(this.contactHost)}:${this.contactPort || 5060};transport=${transport}>`,
        Expires: String(expires),
        "Max-Forwards": "70",
      },
    };
  }

  private send(request: SipRequest): Promise<SipResponse> {
    const agentId = this.agent!.agentId;
    return new Promise<SipResponse>((resolve, reject) => {
      const timer = setTimeout(
        () => reject(new SipRegistrationError("SIP registrar timeout", "server_unavailable")),
        REGISTRAR_TIMEOUT_MS,
      );
      this.ua.send(agentId, request).then(
        (answer) => {
          clearTimeout(timer);
          resolve(answer);
        },
        (error: unknown) => {
          clearTimeout(timer);
          const message = error instanceof Error ? error.message : String(error);
          reject(
            new SipRegistrationError(message || "SIP registration failed", failureReason(undefined, message)),
          );
        },
      );
    });
  }

  private async sendRegister(expires: number): Promise<void> {
    let request = this.buildRegister(expires);
    let answer = await this.send(request);
    if (answer.status === 401 || answer.status === 407) {
      request = await this.ua.signRequest(this.agent!.agentId, request, answer, this.callId);
      this.cseq += 1;
      request.headers = { ...request.headers, CSeq: `${this.cseq} REGISTER` };
      answer = await this.send(request);
    }
    if (answer.status >= 200 && answer.status < 300) {
      this.cseq += 1;
      // The registrar saw the station at this address (received/rport): later Contacts use it.
      if (answer.publicAddress) this.contactHost = answer.publicAddress;
      if (answer.publicPort) this.contactPort = answer.publicPort;
      if (expires === 0) {
        this.clearTimer();
        this.registered = false;
        return;
      }
      this.registered = true;
      this.events.onStatus("connected");
      this.schedule(Math.max(1, grantedSeconds(answer, expires)));
      return;
    }
    this.registered = false;
    const message = `${answer.status} ${answer.reason}`.trim() || "SIP registration failed";
    throw new SipRegistrationError(message, failureReason(answer.status, message), answer.status);
  }

  private schedule(seconds: number): void {
    this.clearTimer();
    this.timer = setTimeout(() => {
      this.timer = null;
      this.events.onStatus("reconnecting");
      this.sendRegister(this.config.expires).catch((error: unknown) => {
        this.registered = false;
        this.events.onFailure(
          error instanceof SipRegistrationError ? error : new SipRegistrationError(String(error), "unknown"),
        );
      });
    }, seconds * 800);
  }

  private clearTimer(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }
}
