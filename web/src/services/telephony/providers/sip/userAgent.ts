// The SIP user agent as Generic SIP uses it: the host's agent inside the
// station, anything with the same operations in tests.
import { hasTelephonySockets } from "../../../../clients/host/telephony";
import * as host from "../../../../clients/host/telephony";
import type {
  SipAgentInfo,
  SipAgentOptions,
  SipCallEndedEvent,
  SipCallMissedEvent,
  SipErrorEvent,
  SipInviteEvent,
  SipMessageEvent,
  SipRequest,
  SipResponse,
} from "../../../../clients/host/telephony";

export type {
  SipAgentInfo,
  SipAgentOptions,
  SipCallEndedEvent,
  SipCallMissedEvent,
  SipErrorEvent,
  SipInviteEvent,
  SipMessage,
  SipMessageEvent,
  SipRequest,
  SipResponse,
} from "../../../../clients/host/telephony";

type Unlisten = () => void;

export interface SipUserAgent {
  start(options: SipAgentOptions): Promise<SipAgentInfo>;
  stop(agentId: string): Promise<void>;
  send(agentId: string, request: SipRequest): Promise<SipResponse>;
  signRequest(
    agentId: string,
    request: SipRequest,
    response: SipResponse,
    context: string,
  ): Promise<SipRequest>;
  generateTag(): Promise<string>;
  trying(agentId: string, inviteId: string): Promise<void>;
  ringing(agentId: string, inviteId: string): Promise<void>;
  onInvite(handler: (event: SipInviteEvent) => void): Unlisten;
  onCallMissed(handler: (event: SipCallMissedEvent) => void): Unlisten;
  onCallEnded(handler: (event: SipCallEndedEvent) => void): Unlisten;
  onMessage(handler: (event: SipMessageEvent) => void): Unlisten;
  onError(handler: (event: SipErrorEvent) => void): Unlisten;
}

export const hostSipUserAgent: SipUserAgent = {
  start: host.startSipAgent,
  stop: host.stopSipAgent,
  send: host.sipSend,
  signRequest: host.sipSignRequest,
  generateTag: host.sipGenerateTag,
  trying: host.sipTrying,
  ringing: host.sipRinging,
  onInvite: host.listenSipInvite,
  onCallMissed: host.listenSipCallMissed,
  onCallEnded: host.listenSipCallEnded,
  onMessage: host.listenSipMessage,
  onError: host.listenSipError,
};

/** The host's agent inside the station; none in a plain browser (the web view has no sockets). */
export function defaultSipUserAgent(): SipUserAgent | null {
  return hasTelephonySockets() ? hostSipUserAgent : null;
}
