import { afterEach, describe, expect, it, vi } from "vitest";
import { ServiceLog } from "../../serviceLog";
import type { CallEvent, ProviderListener } from "../../types";
import { amiHeader, ringingCall, splitBlocks, type AmiSocket, type AmiSocketFactory } from "./ami";
import { defaultRequester, requestUrl, type WebAnswer, type WebRequest, type WebRequester } from "./http";
import { createWebApiProviders, type WebApiContext } from "./webApiProvider";

function listen() {
  const calls: CallEvent[] = [];
  const errors: string[] = [];
  const listener: ProviderListener = {
    onIncomingCall: (e) => calls.push(e),
    onOutgoingCall: () => undefined,
    onCallUpdated: () => undefined,
    onCallEnded: () => undefined,
    onProviderError: (_id, error) => errors.push(error instanceof Error ? error.message : String(error)),
  };
  return { listener, calls, errors };
}

function provider(id: string, context: WebApiContext) {
  const p = createWebApiProviders({
    admitServer: async () => undefined,
    log: new ServiceLog(),
    ...context,
  }).find((x) => x.id === id)!;
  const heard = listen();
  p.setListener(heard.listener);
  return { p, ...heard };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

/** A phone system's manager interface: answers from a script, events pushed by the test. */
function fakeAmi(reply: (action: string) => string | null) {
  const written: string[] = [];
  const inbox: string[] = [];
  let wake: (() => void) | null = null;
  let closed = false;
  const push = (text: string) => {
    inbox.push(text);
    wake?.();
  };
  const socket: AmiSocket = {
    write: async (text) => {
      written.push(text);
      const answer = reply(text);
      if (answer) push(answer);
    },
    read: async (timeoutMs) => {
      if (closed) throw new Error("AMI connection closed");
      if (inbox.length === 0)
        await new Promise<void>((resolve) => {
          wake = resolve;
          setTimeout(resolve, Math.min(timeoutMs, 20));
        });
      wake = null;
      if (closed) throw new Error("AMI connection closed");
      return inbox.splice(0).join("");
    },
    close: async () => {
      closed = true;
      wake?.();
    },
  };
  const factory: AmiSocketFactory = vi.fn(async () => socket);
  return { factory, written, push, close: () => socket.close() };
}

const acceptAll = (action: string) =>
  action.startsWith("Action: Login")
    ? "Asterisk Call Manager/5.0.1\r\nResponse: Success\r\nMessage: Authentication accepted\r\n\r\n"
    : action.startsWith("Action: Ping")
      ? "Response: Success\r\nPing: Pong\r\n\r\n"
      : null;

const AMI_CONFIG = { server: "pbx.local", port: 5038, username: "station", password: "s3cret" };

describe("AMI blocks", () => {
  it("splits at empty lines, keeping a partial block for later", () => {
    expect(splitBlocks("Event: A\r\nX: 1\r\n\r\nEvent: B\r\n\r\nEvent: C\r\n")).toEqual({
      blocks: ["Event: A\r\nX: 1", "Event: B"],
      rest: "Event: C\r\n",
    });
    expect(amiHeader("event: Newstate\r\nCALLERIDNUM: 0770", "CallerIDNum")).toBe("0770");
  });

  it.each<[string, string, object | null]>([
    [
      "a ringing Newstate",
      "Event: Newstate\r\nChannelStateDesc: Ring\r\nCallerIDNum: 07700900123\r\nCallerIDName: Ada\r\nUniqueid: 1700.1",
      { callId: "1700.1", number: "07700900123", displayName: "Ada" },
    ],
    [
      "a Newchannel in state 4 with only CallerID",
      "Event: Newchannel\r\nChannelState: 4\r\nCallerID: 07700900124\r\nUniqueid: 1700.2",
      { callId: "1700.2", number: "07700900124" },
    ],
    [
      "an answered channel",
      "Event: Newstate\r\nChannelStateDesc: Up\r\nChannelState: 6\r\nCallerIDNum: 1\r\nUniqueid: 3",
      null,
    ],
    ["another event", "Event: Hangup\r\nChannelStateDesc: Ring\r\nCallerIDNum: 1", null],
  ])("%s", (_case, block, call) => {
    expect(ringingCall(block)).toEqual(call);
  });
});

describe("Asterisk and FreePBX over the AMI socket", () => {
  it("logs in with CR LF lines, hears ringing channels, pings and logs off", async () => {
    const ami = fakeAmi(acceptAll);
    const { p, calls } = provider("asterisk", { amiSockets: () => ami.factory });
    p.configure(AMI_CONFIG);
    await p.start();
    expect(ami.factory).toHaveBeenCalledWith("pbx.local", 5038);
    expect(ami.written[0]).toBe("Action: Login\r\nUsername: station\r\nSecret: s3cret\r\nEvents: on\r\n\r\n");
    expect(p.getStatus()).toBe("connected");

    // An event split over two reads is joined before it is read.
    ami.push("Event: Newstate\r\nChannelStateDesc: Ring\r\nCallerIDNum: 07700 900123\r\n");
    await tick();
    ami.push("Uniqueid: 1700.9\r\n\r\n");
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    expect(calls[0]).toMatchObject({
      phoneNumber: "+447700900123",
      callId: "1700.9",
      providerId: "asterisk",
    });
    expect(calls[0].eventId).toMatch(/^ami-evt-/);

    expect(await p.healthCheck()).toBe(true);
    expect(ami.written[1]).toBe("Action: Ping\r\n\r\n");
    await p.stop();
    expect(ami.written[2]).toBe("Action: Logoff\r\n\r\n");
    expect(p.getStatus()).toBe("disconnected");
  });

  it.each<[string, (a: string) => string | null, string]>([
    [
      "a refused login",
      () => "Response: Error\r\nMessage: Authentication failed\r\n\r\n",
      "Asterisk: AMI login failed",
    ],
    ["no answer within 3 s", () => null, "Asterisk: AMI login failed"],
  ])("fails on %s", async (_case, reply, text) => {
    const ami = fakeAmi(reply);
    const { p, errors } = provider("asterisk", { amiSockets: () => ami.factory });
    p.configure(AMI_CONFIG);
    await expect(p.start()).rejects.toThrow(text);
    expect(p.getStatus()).toBe("error");
    expect(errors).toEqual([text]);
  });

  it('fails with "AMI socket not available" without a host socket, never pretending to connect', async () => {
    const { p } = provider("freepbx", { amiSockets: () => null });
    p.configure(AMI_CONFIG);
    await expect(p.start()).rejects.toThrow("FreePBX: AMI socket not available");
    expect(p.getStatus()).toBe("error");
    expect(await p.testConnection()).toBe(false);
  });

  it("is unhealthy when the ping goes unanswered, and reports a closed line", async () => {
    const ami = fakeAmi((a) => (a.startsWith("Action: Login") ? "Response: Success\r\n\r\n" : null));
    const { p, errors } = provider("freepbx", { amiSockets: () => ami.factory, requester: () => null });
    p.configure(AMI_CONFIG);
    await p.start();
    expect(await p.healthCheck()).toBe(false);
    expect((await p.getDiagnostics()).messages).toContain("Health: AMI ping timeout");
    await ami.close();
    await vi.waitFor(() => expect(p.getStatus()).toBe("error"));
    expect(errors).toEqual(["FreePBX: AMI connection closed"]);
  });

  it.each<[string, string, Record<string, string>, string]>([
    ["asterisk", "a missing AMI password", { password: "" }, "Asterisk: AMI password is required"],
    [
      "freepbx",
      "a missing AMI password",
      { password: "" },
      "FreePBX: AMI username and password are required",
    ],
    [
      "asterisk",
      "a secret with a line break",
      { password: "x\r\nAction: Originate" },
      "Asterisk: AMI Secret must not contain control characters",
    ],
  ])("%s refuses %s before opening a socket", async (id, _case, change, text) => {
    const ami = fakeAmi(acceptAll);
    const { p } = provider(id, { amiSockets: () => ami.factory });
    p.configure({ ...AMI_CONFIG, ...change });
    await expect(p.start()).rejects.toThrow(text);
    expect(ami.factory).not.toHaveBeenCalled();
  });
});

describe("web requests", () => {
  it.each([
    ["pbx.example.com", "https://pbx.example.com/api/status"],
    ["https://pbx.example.com//", "https://pbx.example.com/api/status"],
    ["http://127.0.0.1:5001/", "http://127.0.0.1:5001/api/status"],
  ])("%s", (server, url) => {
    expect(requestUrl(server, "/api/status")).toBe(url);
  });

  it("admits the phone system's server to the host and uses 3CX's HTTPS port", async () => {
    const admitted: string[] = [];
    const urls: string[] = [];
    const requester: WebRequester = async (url) => {
      urls.push(url);
      return { status: 200, ok: true, text: "", data: { access_token: "t" } };
    };
    const context = {
      requester: () => requester,
      admitServer: async (h: string, p: number) => void admitted.push(h + ":" + p),
    };
    for (const [id, server, port] of [
      ["3cx", "pbx.example", 5001],
      ["3cx", "https://pbx.example:8443/", 5001],
      ["gamma", "http://127.0.0.1:5070", 5060],
    ] as const) {
      const { p } = provider(id, context);
      p.configure({ server, port, username: "u", password: "p" });
      await p.start();
    }
    expect(admitted).toEqual(["pbx.example:5001", "pbx.example:8443", "127.0.0.1:5070"]);
    expect(urls).toEqual([
      "https://pbx.example:5001/webclient/api/Login/GetAccessToken",
      "https://pbx.example:8443/webclient/api/Login/GetAccessToken",
      "http://127.0.0.1:5070/api/authenticate",
    ]);
  });

  it("sends through the station's HTTP facility inside the host, through fetch elsewhere", async () => {
    const sent: unknown[] = [];
    window.__CVL_HOST__ = {
      invoke: async () => null,
      http: {
        fetch: async (request) => {
          sent.push(request);
          return { status: 200, data: '{"ok":true}' };
        },
      },
    };
    const fetched = vi.fn(async () => new Response("{}", { status: 201 }));
    vi.stubGlobal("fetch", fetched);
    try {
      const inside = await defaultRequester()!("http://127.0.0.1:5070/api", {
        method: "POST",
        path: "/api",
        form: { user: "a b" },
      });
      expect(inside).toMatchObject({ status: 200, ok: true, data: { ok: true } });
      expect(sent).toEqual([
        expect.objectContaining({
          method: "POST",
          body: "user=a+b",
          headers: expect.objectContaining({ "Content-Type": "application/x-www-form-urlencoded" }),
        }),
      ]);
      expect(fetched).not.toHaveBeenCalled();

      window.__CVL_HOST__ = { invoke: async () => null };
      const outside = await defaultRequester()!("http://127.0.0.1:5070/api", { method: "GET", path: "/api" });
      expect(outside.status).toBe(201);
      expect(fetched).toHaveBeenCalledOnce();
    } finally {
      delete window.__CVL_HOST__;
      vi.unstubAllGlobals();
    }
  });

  it("fails without any HTTP facility", async () => {
    const { p } = provider("gamma", { requester: () => null });
    p.configure({ server: "pbx", username: "u", password: "p" });
    await expect(p.start()).rejects.toThrow("Gamma: No fetch available for HTTP VoIP transport");
  });
});

describe("3CX call polling", () => {
  afterEach(() => vi.useRealTimers());

  it("raises each new call of /callcontrol once and forgets them on disconnect", async () => {
    vi.useFakeTimers();
    const seen: string[] = [];
    let calls: unknown = [];
    const requester: WebRequester = async (url: string, request: WebRequest): Promise<WebAnswer> => {
      seen.push(request.method + " " + url);
      const data = request.path === "/callcontrol" ? calls : { access_token: "tok" };
      return { status: 200, ok: true, text: JSON.stringify(data), data };
    };
    const { p, calls: heard } = provider("3cx", { requester: () => requester });
    p.configure({ server: "pbx.example", username: "u", password: "p", pollIntervalMs: 1000 });
    await p.start();
    calls = [
      { id: "c1", Caller: "07700900123", CallerName: "Ada" },
      { DN: "c2", caller: "+447700900555" },
      { id: "c3" },
    ];
    await vi.advanceTimersByTimeAsync(1000);
    await vi.advanceTimersByTimeAsync(1000);
    expect(heard.map((c) => [c.callId, c.phoneNumber, c.displayName])).toEqual([
      ["c1", "+447700900123", "Ada"],
      ["c2", "+447700900555", undefined],
    ]);
    expect(seen[0]).toBe("POST https://pbx.example/webclient/api/Login/GetAccessToken");
    expect(seen[1]).toBe("GET https://pbx.example/callcontrol");
    await p.stop();
    const polls = seen.length;
    await vi.advanceTimersByTimeAsync(5000);
    expect(seen).toHaveLength(polls);
  });
});
