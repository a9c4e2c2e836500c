// The host's telephony sockets: a SIP user agent (UDP, TCP or TLS) and a TCP
// line socket for the phone system's manager interface (AMI). The web view has
// no sockets of its own, so both live in the host and are reached through the
// shell's facilities; what the agent hears comes back as host events.
//
// The page first hands the host the saved phone-system server with
// `setPhoneSystem`: only that host and port are then open to the AMI socket,
// and the shell's HTTP facility admits it beside its own scope.
//
// Texts the page puts into a SIP header or an AMI line must not hold control
// characters (CR, LF and the others); the host refuses them.
import { facility, hasFacilities, type Unlisten } from "./bridge";
import { listenHost } from "./events";

export const SIP_INVITE_EVENT = "sip-invite";
export const SIP_CALL_MISSED_EVENT = "sip-call-missed";
export const SIP_CALL_ENDED_EVENT = "sip-call-ended";
export const SIP_MESSAGE_EVENT = "sip-message";
export const SIP_ERROR_EVENT = "sip-error";

export type SipTransport = "udp" | "tcp" | "tls";

/** The saved phone system's server: a host name or address, and its port. */
export interface PhoneSystemServer {
  host: string;
  port: number;
}

export interface SipAgentOptions {
  transport: SipTransport;
  /** The registrar the agent talks to (and binds towards for its public address). */
  server: string;
  port: number;
  /** The local port to bind, 0 for an ephemeral one. */
  localPort: number;
  /** PEM key and certificate for TLS; without them the host makes a self-signed pair. */
  tls?: { key: string; cert: string };
  /** Used only by `signRequest`; the host keeps them for the agent's life. */
  credentials: { user: string; password: string };
  /** CR LF keep-alives to each target ("sip:host:port") every `interval` milliseconds. */
  keepaliveTargets?: { uri: string; interval: number }[];
  /** How long a request waits for its final answer; 4,000 ms when left out. */
  timerB?: number;
}

export interface SipAgentInfo {
  agentId: string;
  /** The address the phone system should reach this station at (for Contact). */
  publicAddress: string;
  /** The bound local port. */
  localPort: number;
  /** "udp", "tcp" or "tls", as given. */
  transport: SipTransport;
}

/**
 * A request the page builds. The host adds Via (with `rport` and a new
 * branch) and Content-Length; it fills Contact when the page leaves it out,
 * with the agent's public address and port.
 */
export interface SipRequest {
  method: string;
  uri: string;
  /** Header name → value; a list gives the header once per value. */
  headers: Record<string, string | string[]>;
  body?: string;
}

/** A message the agent received. Header names are in lower case. */
export interface SipMessage {
  /** Set on a request. */
  method?: string;
  uri?: string;
  /** Set on a response. */
  status?: number;
  reason?: string;
  headers: Record<string, string[]>;
  body: string;
}

export interface SipResponse extends SipMessage {
  status: number;
  reason: string;
  /** The agent's public address after the answer's `received`/`rport`. */
  publicAddress: string;
  publicPort: number;
}

export interface SipInviteEvent {
  agentId: string;
  /** Names the INVITE's server transaction for `sipTrying` and `sipRinging`. */
  inviteId: string;
  callId: string;
  request: SipMessage;
}

/** The caller hung up before the call was answered: CANCEL got 200, the INVITE 487. */
export interface SipCallMissedEvent {
  agentId: string;
  inviteId: string;
  callId: string;
}

/** BYE for a call: answered 200. */
export interface SipCallEndedEvent {
  agentId: string;
  callId: string;
}

/** Any other request the agent heard (OPTIONS answered 200, MESSAGE, NOTIFY, …). */
export interface SipMessageEvent {
  agentId: string;
  request: SipMessage;
}

export interface SipErrorEvent {
  agentId: string;
  message: string;
}

export interface AmiSocketInfo {
  socketId: string;
}

/** True inside a host whose shell offers the telephony facilities. */
export function hasTelephonySockets(): boolean {
  return hasFacilities();
}

/** The only phone system the AMI socket and the phone-system HTTP scope may reach. */
export async function setPhoneSystem(server: PhoneSystemServer | null): Promise<void> {
  await facility("telephony.setPhoneSystem", server ? { host: server.host, port: server.port } : {});
}

export function startSipAgent(options: SipAgentOptions): Promise<SipAgentInfo> {
  return facility<SipAgentInfo>("sip.start", { ...options });
}

export async function stopSipAgent(agentId: string): Promise<void> {
  await facility("sip.stop", { agentId });
}

/**
 * Sends a request and answers its final response. Provisional answers are
 * skipped; no answer within timer B rejects with "SIP request timeout".
 */
export function sipSend(agentId: string, request: SipRequest): Promise<SipResponse> {
  return facility<SipResponse>("sip.send", { agentId, request });
}

/**
 * The request with an Authorization (401) or Proxy-Authorization (407) header
 * for the challenge in `response` (MD5 digest, qop "auth"). `context` names
 * the registration whose nonce count goes on; the CSeq is the page's to raise.
 */
export function sipSignRequest(
  agentId: string,
  request: SipRequest,
  response: SipResponse,
  context: string,
): Promise<SipRequest> {
  return facility<SipRequest>("sip.signRequest", { agentId, request, response, context });
}

/** A new random tag for From or To. */
export function sipGenerateTag(): Promise<string> {
  return facility<string>("sip.generateTag");
}

/** Answers 100 Trying on a heard INVITE. */
export async function sipTrying(agentId: string, inviteId: string): Promise<void> {
  await facility("sip.respond", { agentId, inviteId, status: 100 });
}

/** Answers 180 Ringing on a heard INVITE. */
export async function sipRinging(agentId: string, inviteId: string): Promise<void> {
  await facility("sip.respond", { agentId, inviteId, status: 180 });
}

export function listenSipInvite(handler: (event: SipInviteEvent) => void): Unlisten {
  return listenHost<SipInviteEvent>(SIP_INVITE_EVENT, handler);
}

export function listenSipCallMissed(handler: (event: SipCallMissedEvent) => void): Unlisten {
  return listenHost<SipCallMissedEvent>(SIP_CALL_MISSED_EVENT, handler);
}

export function listenSipCallEnded(handler: (event: SipCallEndedEvent) => void): Unlisten {
  return listenHost<SipCallEndedEvent>(SIP_CALL_ENDED_EVENT, handler);
}

export function listenSipMessage(handler: (event: SipMessageEvent) => void): Unlisten {
  return listenHost<SipMessageEvent>(SIP_MESSAGE_EVENT, handler);
}

export function listenSipError(handler: (event: SipErrorEvent) => void): Unlisten {
  return listenHost<SipErrorEvent>(SIP_ERROR_EVENT, handler);
}

/** Opens the AMI socket to the phone system handed over with `setPhoneSystem`. */
export function amiConnect(host: string, port: number): Promise<AmiSocketInfo> {
  return facility<AmiSocketInfo>("ami.connect", { host, port });
}

/** Writes text whose lines end with CR LF; no other control characters. */
export async function amiWrite(socketId: string, data: string): Promise<void> {
  await facility("ami.write", { socketId, data });
}

/**
 * What has arrived, waiting up to `timeoutMs` for the first bytes: "" when
 * nothing came in time. Rejects once the phone system closed the socket.
 */
export function amiRead(socketId: string, timeoutMs: number): Promise<string> {
  return facility<string>("ami.read", { socketId, timeoutMs });
}

export async function amiClose(socketId: string): Promise<void> {
  await facility("ami.close", { socketId });
}
