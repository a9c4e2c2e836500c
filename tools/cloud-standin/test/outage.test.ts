import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { request as httpRequest } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { startStandin, type Standin } from "../src/server.js";
import type { Fixture } from "../src/state.js";

const fixture = JSON.parse(readFileSync(new URL("../fixtures/demo-restaurant.json", import.meta.url), "utf8")) as Fixture;

/** One request on a fresh connection: its status, or how the connection failed within `waitMs`. */
function probe(base: string, path: string, waitMs = 400): Promise<{ status?: number; failure?: "closed" | "no answer" }> {
  return new Promise((resolve) => {
    const req = httpRequest(base + path, { agent: false }, (res) => {
      res.resume();
      resolve({ status: res.statusCode });
    });
    const timer = setTimeout(() => {
      resolve({ failure: "no answer" });
      req.destroy();
    }, waitMs);
    req.on("error", () => {
      clearTimeout(timer);
      resolve({ failure: "closed" });
    });
    req.on("response", () => clearTimeout(timer));
    req.end();
  });
}

async function control(base: string, body: unknown): Promise<number> {
  const response = await fetch(base + "/__standin/outage", { method: "POST", body: JSON.stringify(body) });
  return response.status;
}

describe("outage modes", () => {
  let standin: Standin;
  before(async () => {
    standin = await startStandin({ port: 0, fixture, control: true });
  });
  after(() => standin.close());

  it("fails every cloud call the way its mode says while the control paths keep answering", async () => {
    const cases: { mode: object; want: { status?: number; failure?: string } }[] = [
      { mode: { mode: "refuse" }, want: { failure: "closed" } },
      { mode: { mode: "hang" }, want: { failure: "no answer" } },
      { mode: { mode: "503" }, want: { status: 503 } },
      { mode: { mode: "slow", delayMs: 1000 }, want: { failure: "no answer" } },
      { mode: { mode: "slow", delayMs: 50 }, want: { status: 200 } },
      { mode: { mode: "none" }, want: { status: 200 } },
    ];
    for (const { mode, want } of cases) {
      assert.equal(await control(standin.url, mode), 204);
      assert.deepEqual(await probe(standin.url, "/api/health"), want, JSON.stringify(mode));
      assert.equal((await probe(standin.url, "/__standin/outage")).status, 200);
    }
    assert.equal(await control(standin.url, { mode: "down" }), 400);
  });

  it("drops a hanging request when the mode changes, so a waiting client sees the connection end", async () => {
    await control(standin.url, { mode: "hang" });
    const waiting = probe(standin.url, "/api/health", 3000);
    await new Promise((done) => setTimeout(done, 100));
    await control(standin.url, { mode: "none" });
    assert.deepEqual(await waiting, { failure: "closed" });
  });
});

describe("state file", () => {
  const folder = mkdtempSync(join(tmpdir(), "standin-state-"));
  const file = join(folder, "state.json");
  after(() => rmSync(folder, { recursive: true, force: true }));

  it("keeps sessions, orders with their idempotency keys and tables across a restart", async () => {
    let standin = await startStandin({ port: 0, fixture, stateFile: file });
    const login = await fetch(standin.url + "/api/auth/staff-login", {
      method: "POST",
      body: JSON.stringify({ email: "manager@demo.test", password: "demo-manager" }),
    });
    const { token, tenantId } = (await login.json()) as { token: string; tenantId: string };
    const headers = { Authorization: "Bearer " + token, "X-Tenant-Id": tenantId, "Idempotency-Key": "sale-1" };
    const order = { orderType: "dine_in", tableId: "tbl-5", items: [{ productId: "prd-cola", quantity: 1 }] };
    const first = await fetch(standin.url + "/api/orders?tenantId=" + tenantId, { method: "POST", headers, body: JSON.stringify(order) });
    const placed = (await first.json()) as { id: string };
    await fetch(standin.url + "/api/tables/tbl-5/status?tenantId=" + tenantId, { method: "PATCH", headers, body: JSON.stringify({ status: "Occupied" }) });
    await standin.close();

    standin = await startStandin({ port: 0, fixture, stateFile: file });
    try {
      const again = await fetch(standin.url + "/api/orders?tenantId=" + tenantId, { method: "POST", headers, body: JSON.stringify(order) });
      assert.equal(again.status, 200, "the same key answers the stored order, the old token still signs in");
      assert.equal(((await again.json()) as { id: string }).id, placed.id);
      const tables = (await (await fetch(standin.url + "/api/tables?tenantId=" + tenantId, { headers })).json()) as { id: string; status: string }[];
      assert.equal(tables.find((t) => t.id === "tbl-5")?.status, "Occupied");
      const orders = (await (await fetch(standin.url + "/api/orders?tenantId=" + tenantId + "&limit=500", { headers })).json()) as { id: string }[];
      assert.equal(orders.filter((o) => o.id === placed.id).length, 1);
    } finally {
      await standin.close();
    }
  });
});

describe("refuse-connections", () => {
  let standin: Standin;
  before(async () => {
    standin = await startStandin({ port: 0, fixture, control: true });
  });
  after(() => standin.close());

  it("refuses connections for the time asked, then answers again with its data", async () => {
    const before = standin.state.orders.length;
    const answer = await fetch(standin.url + "/__standin/refuse-connections", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ forMs: 300 }),
    });
    assert.equal(answer.status, 204);
    await new Promise((r) => setTimeout(r, 50));
    await assert.rejects(fetch(standin.url + "/api/health"), (e: Error & { cause?: { code?: string } }) => {
      assert.equal(e.cause?.code, "ECONNREFUSED");
      return true;
    });
    await new Promise((r) => setTimeout(r, 500));
    const back = await fetch(standin.url + "/api/health");
    assert.equal(back.status, 200);
    assert.equal(standin.state.orders.length, before);
  });
});
