import { beforeEach, describe, expect, it } from "vitest";
import { CallEventHub } from "./callEventHub";
import { CallHistoryService, callHistoryFileName, historyCsv } from "./callHistory";
import type { CallerCustomer } from "./callerLookup";
import { ServiceLog } from "./serviceLog";
import { ringingCall } from "./testCalls";
import { CALL_HISTORY_KEY, type CallEvent, type CallHistoryEntry } from "./types";

const ava: CallerCustomer = {
  id: "cust-ava",
  name: "Ava Thompson",
  phone: "07700 900123",
  vip: false,
  visits: 12,
  totalSpend: 0,
  points: 240,
  lastVisitAt: null,
  lastOrderAt: null,
  lastOrderId: null,
  favouriteProducts: [],
};

function event(patch: Partial<CallEvent> = {}): CallEvent {
  return ringingCall("call-1", "+447700900123", { metadata: { extension: " 201 " }, ...patch });
}

function service(lookup: (t: string, p: string) => Promise<CallerCustomer | null> = async () => null) {
  const hub = new CallEventHub(new ServiceLog());
  const history = new CallHistoryService({
    hub,
    lookup,
    providerName: () => "Generic SIP",
    log: new ServiceLog(),
  });
  return { hub, history };
}

function entry(n: number, patch: Partial<CallHistoryEntry> = {}): CallHistoryEntry {
  return {
    id: "ch-" + n,
    kind: "incoming",
    phoneNumber: "+4400" + n,
    callId: "c-" + n,
    providerId: "generic_sip",
    providerName: "Generic SIP",
    time: "2026-03-02T12:00:00.000Z",
    durationSeconds: 0,
    ...patch,
  };
}

beforeEach(() => localStorage.clear());

describe("call history recording", () => {
  it("records a ringing call with the customer, then updates that entry in place when it is answered and ends", async () => {
    const { history } = service(async (tenantId) => (tenantId === "t-1" ? ava : null));
    history.setTenantId("t-1");
    const first = await history.record(event());
    expect(first).toMatchObject({
      kind: "incoming",
      customerId: "cust-ava",
      customerName: "Ava Thompson",
      extension: "201",
      providerName: "Generic SIP",
      durationSeconds: 0,
    });
    expect(first!.id).toMatch(/^ch-\d+-[0-9a-f]{8}$/);
    expect(first!.endedAt).toBeUndefined();

    await history.record(event({ state: "answered", occurredAt: "2026-03-02T12:00:05.000Z" }));
    await history.record(
      event({ state: "ended", occurredAt: "2026-03-02T12:03:00.000Z", metadata: { durationSeconds: 175.8 } }),
    );
    const entries = history.list();
    expect(entries).toHaveLength(1);
    expect(entries[0]).toMatchObject({
      id: first!.id,
      time: "2026-03-02T12:00:00.000Z",
      endedAt: "2026-03-02T12:03:00.000Z",
      durationSeconds: 175,
      customerName: "Ava Thompson",
    });
  });

  it.each([
    [{ state: "missed" as const }, "missed"],
    [{ direction: "outbound" as const }, "outgoing"],
    [{ displayName: "Front door" }, "incoming"],
  ])("an event %j is kept as %s", async (patch, kind) => {
    const { history } = service();
    expect(await history.record(event(patch))).toMatchObject({ kind });
  });

  it("keeps the newest 2,000 entries", async () => {
    localStorage.setItem(CALL_HISTORY_KEY, JSON.stringify(Array.from({ length: 2000 }, (_, i) => entry(i))));
    const { history } = service();
    await history.record(event({ callId: "newest" }));
    const entries = history.list();
    expect(entries).toHaveLength(2000);
    expect(entries[0].callId).toBe("newest");
    expect(entries[1999].callId).toBe("c-1998");
  });

  it("listens to calls and to answered, missed and ended updates only, until it stops", async () => {
    const { hub, history } = service();
    history.startListening();
    hub.emitIncomingCall(event({ callId: "a" }));
    hub.emitCallUpdated(event({ callId: "b", state: "ringing" }));
    hub.emitCallUpdated(event({ callId: "c", state: "missed" }));
    history.stopListening();
    hub.emitIncomingCall(event({ callId: "d" }));
    await new Promise((r) => setTimeout(r, 0));
    expect(
      history
        .list()
        .map((e) => e.callId)
        .sort(),
    ).toEqual(["a", "c"]);
  });

  it("reads a broken stored value as an empty history", () => {
    localStorage.setItem(CALL_HISTORY_KEY, "{not json");
    expect(service().history.list()).toEqual([]);
  });
});

describe("call history query and CSV", () => {
  const entries = [
    entry(1, { kind: "missed", time: "2026-03-03T00:00:00.000Z", customerName: "Ava Thompson" }),
    entry(2, { time: "2026-03-02T23:59:59.999Z", providerId: "3cx", providerName: "3CX", extension: "201" }),
    entry(3, { kind: "outgoing", time: "2026-03-01T09:00:00.000Z" }),
  ];

  it.each([
    [{ kind: "missed" as const }, ["ch-1"]],
    [{ kind: "all" as const, providerId: "all" }, ["ch-1", "ch-2", "ch-3"]],
    [{ providerId: "3cx" }, ["ch-2"]],
    [{ from: "2026-03-02", to: "2026-03-02" }, ["ch-2"]],
    [{ from: "2026-03-02T12:00:00.000Z" }, ["ch-1", "ch-2"]],
    [{ search: "AVA" }, ["ch-1"]],
    [{ search: "201" }, ["ch-2"]],
    [{ search: "outgoing" }, ["ch-3"]],
  ])("%j finds %j", (query, ids) => {
    localStorage.setItem(CALL_HISTORY_KEY, JSON.stringify(entries));
    expect(
      service()
        .history.query(query)
        .map((e) => e.id),
    ).toEqual(ids);
  });

  it("writes the header, quotes only where needed and keeps a caller's name from running as a formula", () => {
    const csv = historyCsv([
      entry(1, { customerName: "=1+1", extension: "@x", callId: "-x", phoneNumber: "+447700900123" }),
      entry(2, { customerName: 'Smith, "Jo"', durationSeconds: 42 }),
    ]);
    expect(csv).toBe(
      "Time,Kind,Phone,Customer,Provider,Extension,DurationSeconds,CallId\n" +
        "2026-03-02T12:00:00.000Z,incoming,+447700900123,'=1+1,Generic SIP,'@x,0,'-x\n" +
        '2026-03-02T12:00:00.000Z,incoming,+44002,"Smith, ""Jo""",Generic SIP,,42,c-2\n',
    );
  });

  it("names the file after the day", () => {
    expect(callHistoryFileName(new Date("2026-03-02T18:30:00Z"))).toBe("call-history-2026-03-02.csv");
  });
});
