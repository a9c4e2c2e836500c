// The six providers that sign in to a phone system's web API or manager
// interface share one flow: check, authenticate, connect, listen.
import type { ProviderId } from "../../types";
import { errorText } from "../../serviceLog";
import { BaseProvider, ProviderError, SIMULATED_CALLER, type ProviderContext } from "../baseProvider";
import { capabilitiesFor, capabilityList } from "../capabilities";
import { RINGCENTRAL_PLATFORM_URL } from "../fields";
import type { ProviderCapabilities, ProviderConfig, ProviderDiagnostics, ProviderVersion } from "../types";
import { AmiTransport, hostAmiSocketFactory, type AmiSocketFactory } from "./ami";
import { defaultRequester, NO_FETCH, requestUrl, type WebRequester } from "./http";
import {
  BT_CLOUD_VOICE_PLAN,
  GAMMA_PLAN,
  RINGCENTRAL_PLAN,
  THREE_CX_PLAN,
  WebApiTransport,
  type WebApiPlan,
} from "./signIn";
import type { PhoneSystemTransport } from "./transport";
import { setPhoneSystem, hasTelephonySockets } from "../../../../clients/host/telephony";

export interface WebApiContext extends ProviderContext {
  /** The web requester; the shell's HTTP facility inside the station, fetch elsewhere. */
  requester?: () => WebRequester | null;
  /** The AMI line socket; the host's inside the station. */
  amiSockets?: () => AmiSocketFactory | null;
  /** Tells the host which phone system its HTTP scope and AMI socket may reach. */
  admitServer?: (host: string, port: number) => Promise<void>;
}

type Check = (name: string, text: (key: string) => string) => string | null;

const BASE_CHECK: Check = (name, text) => {
  if (!text("server")) return `${name}: server is required`;
  if (!text("username") && !text("apiKey")) return `${name}: username or apiKey is required`;
  return null;
};

const CHECKS: Partial<Record<ProviderId, Check>> = {
  asterisk: (name, text) =>
    BASE_CHECK(name, text) ??
    (!text("username")
      ? `${name}: AMI username is required`
      : !text("password")
        ? `${name}: AMI password is required`
        : null),
  freepbx: (name, text) =>
    BASE_CHECK(name, text) ??
    (!text("username") || !text("password") ? `${name}: AMI username and password are required` : null),
  ringcentral: (name, text) => {
    if (!text("server")) return `${name}: server (API base URL) is required`;
    if (!text("apiKey") && !text("password")) return `${name}: apiKey or password is required`;
    if (!text("accountId") && !text("clientId") && !text("username"))
      return `${name}: accountId, clientId, or username is required`;
    return null;
  },
};

/** The host and port a server URL or host name points at. */
export function serverAddress(server: string): { host: string; port: number } | null {
  try {
    const url = new URL(requestUrl(server, ""));
    const port = url.port ? Number(url.port) : url.protocol === "http:" ? 80 : 443;
    return { host: url.hostname.replace(/^\[|\]$/g, ""), port };
  } catch {
    return null;
  }
}

/** The server with the form's port when the server names none ("pbx.example" and 5001). */
export function serverWithPort(server: string, port: number): string {
  if (!Number.isInteger(port) || port <= 0) return server;
  try {
    const url = new URL(requestUrl(server, ""));
    if (url.port || port === (url.protocol === "http:" ? 80 : 443)) return server;
    url.port = String(port);
    return url.toString().replace(/\/+$/, "");
  } catch {
    return server;
  }
}

async function hostAdmit(host: string, port: number): Promise<void> {
  if (hasTelephonySockets()) await setPhoneSystem({ host, port });
}

export class WebApiProvider extends BaseProvider {
  private transport: PhoneSystemTransport | null = null;
  private authenticated = false;
  private listening = false;
  private lastHealth: string | null = null;
  private readonly requester: () => WebRequester | null;
  private readonly admitServer: (host: string, port: number) => Promise<void>;

  constructor(
    id: ProviderId,
    displayName: string,
    prefix: string,
    private readonly makeTransport: (provider: WebApiProvider) => PhoneSystemTransport | string,
    context: WebApiContext = {},
    private readonly usesAmi = false,
  ) {
    super(id, displayName, prefix, context);
    this.requester = context.requester ?? defaultRequester;
    this.admitServer = context.admitServer ?? hostAdmit;
  }

  protected defaults(): ProviderConfig {
    return {
      ...super.defaults(),
      server: this.id === "ringcentral" ? RINGCENTRAL_PLATFORM_URL : "",
      username: "",
      password: "",
      extension: "",
      defaultCountryCode: "44",
      simulateIncomingOnConnect: false,
      useLiveTransport: true,
    };
  }

  /** The web requester, or null when the platform has none. */
  webRequester(): WebRequester | null {
    return this.requester();
  }

  checkConfig(): string | null {
    const text = (key: string) => this.text(key);
    const problem = (CHECKS[this.id] ?? BASE_CHECK)(this.displayName, text);
    if (problem) return problem;
    const bad = this.controlCharacterField();
    return bad ? `${this.displayName}: ${bad} must not contain control characters` : null;
  }

  async start(): Promise<void> {
    const problem = this.checkConfig();
    if (problem) throw this.fail(new ProviderError(problem, false));
    await this.disconnect();
    this.setStatus("connecting");
    const transport = this.makeTransport(this);
    if (typeof transport === "string")
      throw this.fail(new ProviderError(`${this.displayName}: ${transport}`, false));
    this.transport = transport;
    try {
      const config = this.getConfig();
      // 3CX's form has its own HTTPS port; the AMI socket admits its server itself.
      if (this.id === "3cx") config.server = serverWithPort(this.text("server"), this.number("port", 443));
      const address = this.usesAmi ? null : serverAddress(String(config.server));
      if (address) await this.admitServer(address.host, address.port);
      await transport.authenticate(config);
    } catch (error) {
      this.transport = null;
      const message = errorText(error) || "authentication failed";
      const retryable = error instanceof ProviderError ? error.retryable : true;
      throw this.fail(new ProviderError(`${this.displayName}: ${message}`, retryable));
    }
    this.authenticated = true;
    this.lastError = null;
    this.setStatus("connected");
    transport.listen((call) =>
      this.raiseIncoming({ phoneNumber: call.number, callId: call.callId, displayName: call.displayName }),
    );
    this.listening = true;
    if (this.config.simulateIncomingOnConnect === true) this.simulateIncomingCall(SIMULATED_CALLER);
  }

  /** The line closed under the provider: an error the reconnect loop picks up. */
  lineLost(error: Error): void {
    if (this.status !== "connected") return;
    this.authenticated = false;
    this.listening = false;
    this.transport = null;
    this.fail(new ProviderError(`${this.displayName}: ${error.message}`, true));
  }

  private async disconnect(): Promise<void> {
    const transport = this.transport;
    this.transport = null;
    this.authenticated = false;
    this.listening = false;
    if (transport) await transport.disconnect().catch(() => undefined);
  }

  async stop(): Promise<void> {
    await this.disconnect();
    this.setStatus("disconnected");
  }

  async reconnect(): Promise<void> {
    await this.stop();
    await this.start();
  }

  async testConnection(): Promise<boolean> {
    if (this.checkConfig()) return false;
    if (this.status !== "connected") {
      try {
        await this.start();
      } catch {
        return false;
      }
    }
    return this.healthCheck();
  }

  async healthCheck(): Promise<boolean> {
    const transport = this.transport;
    if (!transport) return false;
    try {
      const answer = await transport.health();
      this.lastHealth = answer.message;
      return answer.healthy && this.status === "connected";
    } catch (error) {
      this.lastHealth = errorText(error);
      return false;
    }
  }

  getCapabilities(): ProviderCapabilities {
    return capabilitiesFor(this.id, this.text("server") !== "");
  }

  async getProviderVersion(): Promise<ProviderVersion> {
    return { adapter: this.providerVersion, remote: this.transport?.remoteVersion() ?? null };
  }

  async getDiagnostics(): Promise<ProviderDiagnostics> {
    const remote = this.transport?.remoteVersion() ?? null;
    const messages = [
      `Adapter version: ${this.providerVersion}`,
      `Remote version: ${remote ?? "n/a"}`,
      `Authenticated: ${this.authenticated ? "yes" : "no"}`,
      `Connected: ${this.status === "connected" ? "yes" : "no"}`,
      `Listening: ${this.listening ? "yes" : "no"}`,
      `Status: ${this.status}`,
      `Health: ${this.lastHealth ?? "not probed"}`,
    ];
    if (this.lastError) messages.push(`Last error: ${this.lastError}`);
    messages.push(`Capabilities: ${capabilityList(this.getCapabilities()).join(", ")}`);
    return { ok: this.status === "connected" && !this.lastError, messages };
  }
}

function webApiTransport(plan: WebApiPlan, polls = false) {
  return (provider: WebApiProvider): PhoneSystemTransport | string => {
    const requester = provider.webRequester();
    return requester ? new WebApiTransport(plan, requester, polls) : NO_FETCH;
  };
}

function amiTransport(sockets: () => AmiSocketFactory | null, withRestVersion: boolean) {
  return (provider: WebApiProvider): PhoneSystemTransport => {
    const afterLogin = withRestVersion
      ? async (config: ProviderConfig) => {
          const requester = provider.webRequester();
          if (!requester) return null;
          const apiKey = String(config.apiKey ?? "");
          const answer = await requester(requestUrl(String(config.server ?? ""), "/admin/api/api/version"), {
            method: "GET",
            path: "/admin/api/api/version",
            headers: apiKey ? { Authorization: "Bearer " + apiKey } : {},
          });
          const data = answer.data as { version?: unknown } | null;
          return answer.ok && data && typeof data.version === "string" ? data.version : null;
        }
      : undefined;
    return new AmiTransport(sockets, afterLogin, (error) => provider.lineLost(error));
  };
}

export function createWebApiProviders(context: WebApiContext = {}): WebApiProvider[] {
  const sockets = context.amiSockets ?? hostAmiSocketFactory;
  return [
    new WebApiProvider("3cx", "3CX", "3cx", webApiTransport(THREE_CX_PLAN, true), context),
    new WebApiProvider("ringcentral", "RingCentral", "rc", webApiTransport(RINGCENTRAL_PLAN), context),
    new WebApiProvider(
      "bt_cloud_voice",
      "BT Cloud Voice",
      "bt",
      webApiTransport(BT_CLOUD_VOICE_PLAN),
      context,
    ),
    new WebApiProvider("gamma", "Gamma", "gamma", webApiTransport(GAMMA_PLAN), context),
    new WebApiProvider("asterisk", "Asterisk", "ami", amiTransport(sockets, false), context, true),
    new WebApiProvider("freepbx", "FreePBX", "freepbx", amiTransport(sockets, true), context, true),
  ];
}
