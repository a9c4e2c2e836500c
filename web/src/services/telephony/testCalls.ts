// A ringing inbound call as a provider raises it, for the tests.
import type { CallEvent } from "./types";

export function ringingCall(
  callId: string,
  phoneNumber = "+447700900123",
  patch: Partial<CallEvent> = {},
): CallEvent {
  return {
    eventId: "evt-" + callId,
    providerId: "generic_sip",
    callId,
    phoneNumber,
    direction: "inbound",
    state: "ringing",
    occurredAt: "2026-03-02T12:00:00.000Z",
    ...patch,
  };
}
