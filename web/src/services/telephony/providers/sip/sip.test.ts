// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ServiceLog } from "../../serviceLog";
import type { CallEvent, ConnectionStatus, ProviderListener } from "../../types";
import { GenericSipProvider } from "./genericSipProvider";
import { inviteCaller } from "./sipMessages";
import { failureReason, REGISTRAR_TIMEOUT_MS, SipRegistrar, type RegistrarConfig } from "./sipRegistrar";
import type { SipMessage, SipRequest, SipResponse, SipUserAgent } from "./userAgent";

function message(headers: Record<string, string>): SipMessage {
  return {
    method: "INVITE",
    uri: "sip:201@station",
    headers: Object.fromEntries(Object.entries(headers).map(([k, v]) => [k.toLowerCase(), [v]])),
    body: "",
  };
}

describe("inviteCaller", () => {
  const from = '"Ada Lovelace" <sip:07700900999@pbx.example>;tag=a1';
  it.each<[string, Record<string, string>, string]>([
    [
      "P-Asserted-Identity first",
      {
        "P-Asserted-Identity": "<sip:07700900123@pbx.example>",
        "Remote-Party-ID": "<sip:111@x>",
        From: from,
      },
      "07700900123",
    ],
    [
      "a tel: P-Asserted-Identity",
      { "P-Asserted-Identity": "<tel:+447700900123>", From: from },
      "+447700900123",
    ],
    [
      "Remote-Party-ID without PAI",
      { "Remote-Party-ID": '"Ada" <sip:07700900456@pbx>;party=calling', From: from },
      "07700900456",
    ],
    ["From as the last resort", { From: from }, "07700900999"],
    ["an anonymous From", { From: "<sip:anonymous@anonymous.invalid>" }, "anonymous"],
    ["a From without a user part", { From: "<sip:pbx.example>" }, ""],
  ])("%s", (_case, headers, number) => {
    expect(inviteCaller(message(headers)).number).toBe(number);
  });

  it("takes the display name from From, unquoted and trimmed", () => {
    expect(inviteCaller(message({ From: '  " Ada  Lovelace " <sip:1@x>' })).displayName).toBe(
      "Ada  Lovelace",
    );
    expect(inviteCaller(message({ From: "<sip:1@x>" })).displayName).toBe("");
  });
});

describe("failureReason", () => {
  it.each<[number | undefined, string, string]>([
    [401, "", "auth_failure"],
    [403, "", "auth_failure"],
    [407, "", "auth_failure"],
    [408, "", "server_unavailable"],
    [503, "", "server_unavailable"],
    [undefined, "getaddrinfo ENOTFOUND pbx", "server_unavailable"],
    [undefined, "SIP registrar timeout", "server_unavailable"],
    [undefined, "read ECONNRESET", "network_disconnect"],
    [undefined, "socket closed", "network_disconnect"],
    [404, "404 Not Found", "unknown"],
  ])("%s %s is %s", (status, text, reason) => {
    expect(failureReason(status, text)).toBe(reason);
  });
});

type Handler<T> = (event: T) => void;

/** The host's agent as the registrar sees it: answers come from a script. */
function fakeAgent() {
  const sent: SipRequest[] = [];
  const answers: (Partial<SipResponse> | "silence")[] = [];
  const handlers = {
    invite: [] as Handler<never>[],
    missed: [] as Handler<never>[],
    ended: [] as Handler<never>[],
    error: [] as Handler<never>[],
  };
  const responses: string[] = [];
  const on = (list: Handler<never>[]) => (h: Handler<never>) => {
    list.push(h);
    return () => list.splice(list.indexOf(h), 1);
  };
  const ua: SipUserAgent = {
    start: vi.fn(async () => ({
      agentId: "a1",
      publicAddress: "192.168.1.20",
      localPort: 40000,
      transport: "udp" as const,
    })),
    stop: vi.fn(async () => undefined),
    send: vi.fn(async (_id: string, request: SipRequest) => {
      sent.push(structuredClone(request));
      const next = answers.shift() ?? { status: 200 };
      if (next === "silence") return new Promise<SipResponse>(() => undefined);
      return {
        status: 200,
        reason: "OK",
        headers: {},
        body: "",
        publicAddress: "",
        publicPort: 0,
        ...next,
      } as SipResponse;
    }),
    signRequest: vi.fn(async (_id: string, request: SipRequest) => ({
      ...request,
      headers: { ...request.headers, Authorization: 'Digest username="201", response="abc"' },
    })),
    generateTag: vi.fn(async () => "tag-1"),
    trying: vi.fn(async () => void responses.push("100")),
    ringing: vi.fn(async () => void responses.push("180")),
    onInvite: on(handlers.invite) as SipUserAgent["onInvite"],
    onCallMissed: on(handlers.missed) as SipUserAgent["onCallMissed"],
    onCallEnded: on(handlers.ended) as SipUserAgent["onCallEnded"],
    onMessage: () => () => undefined,
    onError: on(handlers.error) as SipUserAgent["onError"],
  };
  const emit = (list: Handler<never>[], event: unknown) =>
    list.forEach((h) => (h as Handler<unknown>)(event));
  return { ua, sent, answers, handlers, responses, emit };
}

const REGISTRAR: RegistrarConfig = {
  server: "pbx.example",
  port: 5060,
  transport: "udp",
  username: "201",
  password: "pw",
  extension: "",
  expires: 600,
  keepaliveIntervalMs: 30000,
  localPort: 0,
};

describe("SipRegistrar", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("answers a challenge with a signed REGISTER at CSeq + 1 and registers again at 80 % of the grant", async () => {
    const agent = fakeAgent();
    const statuses: ConnectionStatus[] = [];
    const registrar = new SipRegistrar(agent.ua, REGISTRAR, {
      onStatus: (s) => statuses.push(s),
      onFailure: () => undefined,
    });
    agent.answers.push(
      { status: 401, reason: "Unauthorized" },
      { status: 200, headers: { expires: ["600"] }, publicAddress: "203.0.113.5", publicPort: 41000 },
    );
    await registrar.register();

    const [first, signed] = agent.sent;
    expect(first).toMatchObject({
      method: "REGISTER",
      uri: "sip:pbx.example:5060;transport=UDP",
      headers: {
        From: "<sip:201@pbx.example>;tag=tag-1",
        To: "<sip:201@pbx.example>",
        CSeq: "1 REGISTER",
        Contact: "<sip:201@192.168.1.20:40000;transport=UDP>",
        Expires: "600",
        "Max-Forwards": "70",
      },
    });
    expect(first.headers["Call-ID"]).toMatch(/^cvl-\d+-[0-9a-f]+$/);
    expect(signed.headers).toMatchObject({
      CSeq: "2 REGISTER",
      Authorization: expect.stringContaining("Digest"),
    });
    expect(signed.headers["Call-ID"]).toBe(first.headers["Call-ID"]);
    expect(agent.ua.start).toHaveBeenCalledWith(
      expect.objectContaining({
        keepaliveTargets: [{ uri: "sip:pbx.example:5060", interval: 30000 }],
        timerB: 4000,
      }),
    );
    expect(statuses).toEqual(["connected"]);

    await vi.advanceTimersByTimeAsync(479_000);
    expect(agent.sent).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(agent.sent).toHaveLength(3);
    // The registrar's view of the station (received/rport) is the Contact from now on.
    expect(agent.sent[2].headers).toMatchObject({
      CSeq: "3 REGISTER",
      Contact: "<sip:201@203.0.113.5:41000;transport=UDP>",
    });
    expect(statuses).toEqual(["connected", "reconnecting", "connected"]);
  });

  it.each<[string, Partial<SipResponse>, number]>([
    [
      "the first Contact's expires",
      { headers: { contact: ["<sip:201@192.168.1.20:40000>;expires=120", "<sip:201@x>;expires=900"] } },
      96_000,
    ],
    ["the configured time without either", {}, 480_000],
    ["at least one second", { headers: { expires: ["0"] } }, 800],
  ])("takes %s", async (_case, answer, dueMs) => {
    const agent = fakeAgent();
    agent.answers.push(answer);
    const registrar = new SipRegistrar(agent.ua, REGISTRAR, {
      onStatus: () => undefined,
      onFailure: () => undefined,
    });
    await registrar.register();
    await vi.advanceTimersByTimeAsync(dueMs - 1);
    expect(agent.sent).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(agent.sent).toHaveLength(2);
  });

  it("fails with an authentication failure when the signed REGISTER is refused too", async () => {
    const agent = fakeAgent();
    agent.answers.push({ status: 401, reason: "Unauthorized" }, { status: 403, reason: "Forbidden" });
    const registrar = new SipRegistrar(agent.ua, REGISTRAR, {
      onStatus: () => undefined,
      onFailure: () => undefined,
    });
    await expect(registrar.register()).rejects.toMatchObject({ reason: "auth_failure", statusCode: 403 });
    expect(agent.sent).toHaveLength(2);
  });

  it("gives up after 5 s of silence", async () => {
    const agent = fakeAgent();
    agent.answers.push("silence");
    const registrar = new SipRegistrar(agent.ua, REGISTRAR, {
      onStatus: () => undefined,
      onFailure: () => undefined,
    });
    const outcome = registrar.register().catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(REGISTRAR_TIMEOUT_MS);
    expect(await outcome).toMatchObject({ message: "SIP registrar timeout", reason: "server_unavailable" });
  });

  it("unregisters with Expires 0, stops the agent and cancels the next registration", async () => {
    const agent = fakeAgent();
    const statuses: ConnectionStatus[] = [];
    const registrar = new SipRegistrar(agent.ua, REGISTRAR, {
      onStatus: (s) => statuses.push(s),
      onFailure: () => undefined,
    });
    await registrar.register();
    await registrar.unregister();
    expect(agent.sent[1].headers).toMatchObject({ Expires: "0", CSeq: "2 REGISTER" });
    expect(agent.ua.stop).toHaveBeenCalledWith("a1");
    expect(statuses).toEqual(["connected", "disconnected"]);
    await vi.advanceTimersByTimeAsync(600_000);
    expect(agent.sent).toHaveLength(2);
  });

  it("puts an IPv6 registrar in brackets", async () => {
    const agent = fakeAgent();
    const registrar = new SipRegistrar(
      agent.ua,
      { ...REGISTRAR, server: "2001:db8::5", transport: "tls", extension: "7" },
      { onStatus: () => undefined, onFailure: () => undefined },
    );
    await registrar.register();
    expect(agent.sent[0]).toMatchObject({
      uri: "sip:[2001:db8::5]:5060;transport=TLS",
      headers: { To: "<sip:7@[2001:db8::5]>" },
    });
  });
});

function recordingListener() {
  const heard: { kind: string; event: CallEvent }[] = [];
  const errors: string[] = [];
  const listener: ProviderListener = {
    onIncomingCall: (event) => heard.push({ kind: "incoming", event }),
    onOutgoingCall: (event) => heard.push({ kind: "outgoing", event }),
    onCallUpdated: (event) => heard.push({ kind: "updated", event }),
    onCallEnded: (event) => heard.push({ kind: "ended", event }),
    onProviderError: (_id, error) => errors.push(error instanceof Error ? error.message : String(error)),
  };
  return { listener, heard, errors };
}

describe("GenericSipProvider", () => {
  const config = { server: "pbx.example", username: "201", password: "pw", transport: "udp" };

  it.each<[string, Record<string, unknown>, string]>([
    ["no server", { server: " " }, "Generic SIP: server is required"],
    ["a port out of range", { port: 0 }, "Generic SIP: port must be between 1 and 65535"],
    ["no username", { username: "" }, "Generic SIP: username is required"],
    ["no password", { password: "" }, "Generic SIP: password is required"],
    ["an unknown transport", { transport: "ws" }, "Generic SIP: transport must be udp, tcp, or tls"],
    [
      "a line break in the extension",
      { extension: "201\r\nX-Evil: 1" },
      "Generic SIP: Extension must not contain control characters",
    ],
  ])("refuses to start with %s", async (_case, change, text) => {
    const agent = fakeAgent();
    const provider = new GenericSipProvider({ userAgent: () => agent.ua, log: new ServiceLog() });
    const { listener, errors } = recordingListener();
    provider.setListener(listener);
    provider.configure({ ...config, ...change });
    await expect(provider.start()).rejects.toThrow(text);
    expect(provider.getStatus()).toBe("error");
    expect(errors).toEqual([text]);
    expect(agent.sent).toHaveLength(0);
  });

  it("follows the transport with a default port and keeps a chosen one", () => {
    const provider = new GenericSipProvider({ userAgent: () => null });
    provider.configure({ transport: "tls" });
    expect(provider.getConfig().port).toBe(5061);
    provider.configure({ port: 5080 });
    provider.configure({ transport: "udp" });
    expect(provider.getConfig().port).toBe(5080);
  });

  it("answers an INVITE with 100 then 180 and raises the caller once", async () => {
    const agent = fakeAgent();
    const provider = new GenericSipProvider({ userAgent: () => agent.ua, log: new ServiceLog() });
    const { listener, heard } = recordingListener();
    provider.setListener(listener);
    provider.configure(config);
    await provider.start();
    expect(provider.getStatus()).toBe("connected");

    const invite = {
      agentId: "a1",
      inviteId: "i1",
      callId: "call-77@pbx",
      request: message({
        "P-Asserted-Identity": "<sip:07700900123@pbx.example>",
        From: '"Ada" <sip:201@pbx>;tag=x',
      }),
    };
    agent.emit(agent.handlers.invite, invite);
    await new Promise((r) => setTimeout(r, 5));
    agent.emit(agent.handlers.invite, invite); // a retransmission
    await new Promise((r) => setTimeout(r, 5));
    expect(agent.responses).toEqual(["100", "180", "100", "180"]);
    expect(heard.map((h) => h.kind)).toEqual(["incoming"]);
    expect(heard[0].event).toMatchObject({
      providerId: "generic_sip",
      callId: "call-77@pbx",
      phoneNumber: "+447700900123",
      direction: "inbound",
      state: "ringing",
      displayName: "Ada",
      metadata: { server: "pbx.example", transport: "udp", rawNumber: "07700900123" },
    });
    expect(heard[0].event.eventId).toMatch(/^sip-evt-\d+-\d+$/);

    agent.emit(agent.handlers.missed, { agentId: "a1", inviteId: "i1", callId: "call-77@pbx" });
    expect(heard.map((h) => [h.kind, h.event.state])).toEqual([
      ["incoming", "ringing"],
      ["updated", "missed"],
    ]);
  });

  it("drops an INVITE without a usable number", async () => {
    const agent = fakeAgent();
    const log = new ServiceLog();
    const provider = new GenericSipProvider({ userAgent: () => agent.ua, log });
    const { listener, heard } = recordingListener();
    provider.setListener(listener);
    provider.configure(config);
    await provider.start();
    agent.emit(agent.handlers.invite, {
      agentId: "a1",
      inviteId: "i2",
      callId: "c2",
      request: message({ From: "<sip:pbx.example>" }),
    });
    await new Promise((r) => setTimeout(r, 5));
    expect(heard).toEqual([]);
    expect(log.list().map((e) => e.message)).toContain("invite.no_caller_number");
  });

  it("reports a failed re-registration as an error", async () => {
    vi.useFakeTimers();
    try {
      const agent = fakeAgent();
      const provider = new GenericSipProvider({ userAgent: () => agent.ua, log: new ServiceLog() });
      const { listener, errors } = recordingListener();
      provider.setListener(listener);
      provider.configure({ ...config, expires: 60 });
      agent.answers.push({ status: 200 }, { status: 503, reason: "Service Unavailable" });
      await provider.start();
      await vi.advanceTimersByTimeAsync(48_000);
      expect(provider.getStatus()).toBe("error");
      expect(errors).toEqual(["503 Service Unavailable"]);
      expect(await provider.healthCheck()).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });

  it("fails without a SIP user agent (a plain browser)", async () => {
    const provider = new GenericSipProvider({ userAgent: () => null, log: new ServiceLog() });
    provider.configure(config);
    await expect(provider.start()).rejects.toThrow("SIP user agent not available");
    expect(provider.getStatus()).toBe("error");
  });
});
