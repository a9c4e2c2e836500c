// The web-API telephony providers in Chromium against the loopback phone-system
// stand-in: verified sign-ins, refusals, a phone system that is down and comes
// back through the reconnect loop, answers without a token, and 3CX's poll.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, afterEach, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { startPhoneStandin, type PhoneStandin } from "../../../tools/phone-standin/src/standin";
import {
  buildPage,
  launchChromium,
  openPage,
  serveFolder,
  type BuiltPage,
  type OpenedPage,
  type StaticServer,
} from "./browserHarness";

type Rig = ReturnType<typeof import("./telephony-providers-harness/rig").rig>;
declare global {
  interface Window {
    cvlTelephonyRig: () => Rig;
    rig: Rig;
  }
}

let built: BuiltPage;
let server: StaticServer;
let browser: Browser;
let standin: PhoneStandin;
let opened: OpenedPage;

before(async () => {
  // The first demo call rings at once and for the whole suite.
  standin = await startPhoneStandin({ firstCallAfterMs: 0, callEveryMs: 600_000, ringForMs: 600_000 });
  built = await buildPage("http://127.0.0.1:9/api", join(import.meta.dirname, "telephony-providers-harness"));
  server = await serveFolder(built.outDir);
  browser = await launchChromium();
  opened = await openPage(browser, server.url);
  await opened.page.waitForFunction(() => document.title === "ready");
});

after(async () => {
  const problems = opened?.problems.filter((p) => !/Failed to load resource/.test(p)) ?? [];
  await opened?.close();
  await browser?.close();
  await server?.close();
  built?.remove();
  await standin?.close();
  assert.deepEqual(problems, []);
});

/** The one page with fresh providers, manager and hub for a test. */
async function freshPage(): Promise<Page> {
  await opened.page.evaluate(() => void (window.rig = window.cvlTelephonyRig()));
  return opened.page;
}

afterEach(() => {
  standin.failSignIns(0);
  standin.omitToken(false);
});

const config = (extra: Record<string, unknown> = {}) => ({
  server: standin.url,
  username: "station",
  password: "standin",
  ...extra,
});

const WEB_API = ["3cx", "ringcentral", "bt_cloud_voice", "gamma"] as const;

describe("web-API telephony providers against the phone-system stand-in", () => {
  it("signs in to each system, checks its health and says what the test proved", async () => {
    const page = await freshPage();
    const results = await page.evaluate(
      async ({ ids, values }) => {
        const out: Record<string, unknown> = {};
        for (const id of ids) {
          const provider = window.rig.registry.get(id)!;
          provider.configure(values);
          await provider.start();
          const healthy = await provider.healthCheck();
          const version = await provider.getProviderVersion();
          const diagnostics = await provider.getDiagnostics();
          const test = await window.rig.config.testConnection(id, values);
          out[id] = { status: provider.getStatus(), healthy, remote: version.remote, diagnostics, test };
          await provider.stop();
        }
        return out;
      },
      { ids: WEB_API, values: config() },
    );
    for (const id of WEB_API) {
      const r = results[id] as { status: string; healthy: boolean; diagnostics: { messages: string[] } };
      assert.equal(r.status, "connected", id);
      assert.equal(r.healthy, true, id);
      assert.ok(r.diagnostics.messages.includes("Authenticated: yes"), id);
      assert.ok(r.diagnostics.messages.includes("Health: health HTTP 200"), id);
    }
    assert.equal((results["3cx"] as { remote: string }).remote, "20.0-standin");
    assert.equal((results.ringcentral as { remote: string }).remote, "/restapi/v1.0");
    assert.deepEqual((results["3cx"] as { test: unknown }).test, {
      ok: true,
      message:
        "Auth OK, but live Caller ID is not verified (3CX poll is off). Prefer Generic SIP for production Caller ID.",
    });
    assert.deepEqual((results.gamma as { test: unknown }).test, {
      ok: true,
      message: "Auth OK — live Caller ID not verified for this provider. Prefer Generic SIP for production.",
    });
    // RingCentral signed in with the password grant, as a form.
    const rc = standin.requests.find((r) => r.rawPath === "/restapi/oauth/token");
    assert.deepEqual(rc?.body, { grant_type: "password", username: "station", password: "standin" });
  });

  it("fails a refused sign-in with the system's text and never counts it as connected", async () => {
    const page = await freshPage();
    const outcome = await page.evaluate(
      async ({ ids, values }) => {
        const out: Record<string, { error: string; status: string; test: boolean }> = {};
        for (const id of ids) {
          const provider = window.rig.registry.get(id)!;
          provider.configure(values);
          const error = await provider.start().then(
            () => "started",
            (e: Error) => e.message,
          );
          out[id] = { error, status: provider.getStatus(), test: await provider.testConnection() };
        }
        return out;
      },
      { ids: WEB_API, values: config({ password: "wrong" }) },
    );
    assert.deepEqual(outcome, {
      "3cx": { error: "3CX: 3CX auth HTTP 401", status: "error", test: false },
      ringcentral: { error: "RingCentral: RingCentral auth HTTP 401", status: "error", test: false },
      bt_cloud_voice: { error: "BT Cloud Voice: BT Cloud Voice auth HTTP 401", status: "error", test: false },
      gamma: { error: "Gamma: Gamma auth HTTP 401", status: "error", test: false },
    });
  });

  it("shows a phone system that answers 500 as an error until the reconnect loop signs in", async () => {
    const page = await freshPage();
    standin.failSignIns(2, 500);
    const before = standin.requests.filter((r) => r.rawPath === "/api/v1/oauth/token").length;
    const first = await page.evaluate(async (values) => {
      const { manager, registry } = window.rig;
      registry.get("bt_cloud_voice")!.configure(values);
      manager.setAutoReconnect(true);
      const started = await manager.start("bt_cloud_voice");
      return { started, status: registry.get("bt_cloud_voice")!.getStatus() };
    }, config());
    assert.deepEqual(first, { started: false, status: "error" });
    await page.waitForFunction(() => window.rig.manager.getStatus() === "connected", undefined, {
      timeout: 10_000,
    });
    const seen = await page.evaluate(() => ({ statuses: window.rig.statuses, errors: window.rig.errors }));
    assert.deepEqual(seen.errors.slice(0, 2), [
      "BT Cloud Voice: BT Cloud Voice auth HTTP 500",
      "BT Cloud Voice: BT Cloud Voice auth HTTP 500",
    ]);
    assert.equal(seen.statuses.at(-1), "bt_cloud_voice:connected");
    const signIns = standin.requests.filter((r) => r.rawPath === "/api/v1/oauth/token").length - before;
    assert.equal(signIns, 3);
    await page.evaluate(() => window.rig.manager.stop());
  });

  it("refuses a sign-in answer that carries no token", async () => {
    const page = await freshPage();
    standin.omitToken(true);
    const errors = await page.evaluate(
      async ({ ids, values }) => {
        const out: string[] = [];
        for (const id of ids) {
          const provider = window.rig.registry.get(id)!;
          provider.configure(values);
          out.push(
            await provider.start().then(
              () => "started",
              (e: Error) => e.message,
            ),
          );
        }
        return out;
      },
      { ids: WEB_API, values: config() },
    );
    assert.deepEqual(errors, [
      "3CX: 3CX auth: no access token in response",
      "RingCentral: RingCentral: missing access_token",
      "BT Cloud Voice: BT: missing access_token",
      "Gamma: Gamma: missing token",
    ]);
  });

  it("hears the demo restaurant's loyalty customer through 3CX's call-control poll", async () => {
    const page = await freshPage();
    const call = await page.evaluate(
      async (values) => {
        const { manager, registry, calls } = window.rig;
        registry.get("3cx")!.configure(values);
        await manager.start("3cx");
        const deadline = Date.now() + 5000;
        while (calls.length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
        await new Promise((r) => setTimeout(r, 600));
        const heard = calls.map((c) => ({
          callId: c.callId,
          phoneNumber: c.phoneNumber,
          name: c.displayName,
        }));
        await manager.stop();
        return heard;
      },
      config({ pollIntervalMs: 200 }),
    );
    // Polled three times or more, raised once.
    assert.deepEqual(call, [
      { callId: "standin-call-1", phoneNumber: "+447700900123", name: "Ava Thompson" },
    ]);
  });
});
