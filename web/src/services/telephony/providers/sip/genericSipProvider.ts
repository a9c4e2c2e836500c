// Generic SIP: registers as an extension with the phone system and hears
// incoming calls as INVITE requests through the host's SIP user agent.
import { errorText } from "../../serviceLog";
import type { CallEvent } from "../../types";
import { BaseProvider, ProviderError, SIMULATED_CALLER, type ProviderContext } from "../baseProvider";
import { portFollowingTransport, SIP_TRANSPORTS, type SipTransport } from "../fields";
import type { ProviderConfig } from "../types";
import { header, inviteCaller } from "./sipMessages";
import { SipRegistrar, SipRegistrationError, type RegistrarConfig } from "./sipRegistrar";
import { defaultSipUserAgent, type SipInviteEvent, type SipUserAgent } from "./userAgent";

export interface GenericSipContext extends ProviderContext {
  /** The SIP user agent; the host's inside the station. */
  userAgent?: () => SipUserAgent | null;
}

export class GenericSipProvider extends BaseProvider {
  private registrar: SipRegistrar | null = null;
  private readonly userAgent: () => SipUserAgent | null;
  private readonly unlisten: (() => void)[] = [];
  /** Ringing calls by Call-ID, for the missed and ended updates. */
  private readonly calls = new Map<string, CallEvent>();
  lastRegisteredAt: string | null = null;

  constructor(context: GenericSipContext = {}) {
    super("generic_sip", "Generic SIP", "sip", context);
    this.userAgent = context.userAgent ?? defaultSipUserAgent;
  }

  configure(partial: ProviderConfig): void {
    this.config = portFollowingTransport(this.config, partial);
  }

  /** The first failing start check, or null. */
  checkConfig(): string | null {
    const port = this.number("port", NaN);
    if (!this.text("server")) return "Generic SIP: server is required";
    if (!Number.isInteger(port) || port < 1 || port > 65535)
      return "Generic SIP: port must be between 1 and 65535";
    if (!this.text("username")) return "Generic SIP: username is required";
    if (!String(this.config.password ?? "")) return "Generic SIP: password is required";
    if (!SIP_TRANSPORTS.includes(this.text("transport") as SipTransport))
      return "Generic SIP: transport must be udp, tcp, or tls";
    const bad = this.controlCharacterField();
    if (bad) return `Generic SIP: ${bad} must not contain control characters`;
    return null;
  }

  private registrarConfig(): RegistrarConfig {
    const config: RegistrarConfig = {
      server: this.text("server"),
      port: this.number("port", 5060),
      transport: this.text("transport") as SipTransport,
      username: this.text("username"),
      password: String(this.config.password ?? ""),
      extension: this.text("extension"),
      expires: this.number("expires", 3600),
      keepaliveIntervalMs: this.number("keepaliveIntervalMs", 30000),
      localPort: this.number("localPort", 0),
    };
    if (typeof this.config.tlsKey === "string") config.tlsKey = this.config.tlsKey;
    if (typeof this.config.tlsCert === "string") config.tlsCert = this.config.tlsCert;
    return config;
  }

  async start(): Promise<void> {
    const problem = this.checkConfig();
    if (problem) throw this.fail(new ProviderError(problem, false));
    const ua = this.userAgent();
    if (!ua) throw this.fail(new ProviderError("SIP user agent not available", false));
    await this.releaseRegistrar();
    this.setStatus("connecting");
    const registrar = new SipRegistrar(ua, this.registrarConfig(), {
      onStatus: (status) => {
        if (this.registrar !== registrar) return;
        if (status === "connected") this.lastRegisteredAt = new Date().toISOString();
        this.setStatus(status);
      },
      onFailure: (error) => {
        if (this.registrar !== registrar) return;
        this.log.warn("sip.registration_failed", { reason: error.reason, error: error.message });
        this.fail(error);
      },
    });
    this.registrar = registrar;
    this.listen(ua, registrar);
    try {
      await registrar.register();
    } catch (error) {
      this.log.warn("sip.registration_failed", {
        reason: error instanceof SipRegistrationError ? error.reason : "unknown",
        error: errorText(error),
      });
      throw this.fail(error);
    }
    this.lastError = null;
    this.setStatus("connected");
    if (this.config.simulateIncomingOnRegister === true) this.simulateIncomingCall(SIMULATED_CALLER);
  }

  async stop(): Promise<void> {
    await this.releaseRegistrar();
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
    return this.status === "connected" && this.registrar?.isRegistered() === true;
  }

  private async releaseRegistrar(): Promise<void> {
    for (const off of this.unlisten.splice(0)) off();
    this.calls.clear();
    const registrar = this.registrar;
    this.registrar = null;
    if (registrar) await registrar.unregister().catch(() => undefined);
  }

  private listen(ua: SipUserAgent, registrar: SipRegistrar): void {
    const mine = (agentId: string) => agentId === registrar.agentId;
    this.unlisten.push(
      ua.onInvite((event) => {
        if (mine(event.agentId)) void this.onInvite(ua, event);
      }),
      ua.onCallMissed((event) => {
        if (mine(event.agentId)) this.finishCall(event.callId, "missed");
      }),
      ua.onCallEnded((event) => {
        if (mine(event.agentId)) this.finishCall(event.callId, "ended");
      }),
      ua.onMessage((event) => {
        if (mine(event.agentId)) this.log.debug("sip.request_ignored", { method: event.request.method });
      }),
    );
  }

  private async onInvite(ua: SipUserAgent, event: SipInviteEvent): Promise<void> {
    try {
      await ua.trying(event.agentId, event.inviteId);
    } catch (error) {
      this.log.warn("invite.trying_failed", { error: errorText(error) });
    }
    try {
      await ua.ringing(event.agentId, event.inviteId);
    } catch (error) {
      this.log.warn("invite.ringing_failed", { error: errorText(error) });
    }
    const caller = inviteCaller(event.request);
    const callId = event.callId || header(event.request, "call-id") || `invite-${Date.now()}`;
    const raised = this.makeEvent({ phoneNumber: caller.number, displayName: caller.displayName, callId });
    if (!raised.phoneNumber) {
      this.log.warn("invite.no_caller_number", { callId });
      return;
    }
    if (this.calls.has(callId)) return;
    this.calls.set(callId, raised);
    this.deliverIncoming(raised);
  }

  /** The caller hung up (CANCEL: a missed call) or the call ended (BYE). */
  private finishCall(callId: string, state: "missed" | "ended"): void {
    const call = this.calls.get(callId);
    if (!call) return;
    this.calls.delete(callId);
    const update: CallEvent = { ...call, state, occurredAt: new Date().toISOString() };
    if (state === "missed") this.listener?.onCallUpdated(update);
    else this.listener?.onCallEnded(update);
  }

  protected metadata() {
    return { ...super.metadata(), transport: this.text("transport") };
  }
}
