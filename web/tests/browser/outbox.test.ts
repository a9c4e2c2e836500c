// The order action and the outbox drain in Chromium, with a fake host outbox
// and the cloud stand-in that is first away and then back.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, it } from "node:test";
import type { Browser } from "playwright-core";
import { startStandin, type RunningStandin } from "../standin";
import {
  buildPage,
  freePort,
  launchChromium,
  serveFolder,
  type BuiltPage,
  type StaticServer,
} from "./browserHarness";

const TENANT = "3f6c1a52-8f1e-4c3b-9a57-2d1e6b0c9a10";
let port: number;
let standin: RunningStandin | undefined;
let built: BuiltPage;
let server: StaticServer;
let browser: Browser;

before(async () => {
  port = await freePort();
  built = await buildPage("http://127.0.0.1:" + port + "/api", join(import.meta.dirname, "orders-harness"));
  server = await serveFolder(built.outDir, { csp: false });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
  await standin?.stop();
  built?.remove();
});

interface Harness {
  cvlOrders: {
    host: { rows: unknown[]; orders: { id: string }[]; failNext: Record<string, number> };
    createOrder(order: unknown): Promise<unknown>;
    startOutboxDrain(interval?: number): void;
    triggerSyncQueueDrain(): Promise<{ synced: number; failed: number }>;
  };
}

/** The demo cashier's session on the stand-in at `url`. */
async function cashierSession(url: string): Promise<{ token: string }> {
  const answer = await fetch(url + "/api/auth/staff-login", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: "cashier@demo.test", password: "demo-cashier", tenantId: null }),
  });
  return (await answer.json()) as { token: string };
}

it("queues an order while the cloud is away and sends it once when it is back", async () => {
  const page = await browser.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => document.title === "ready");
  await page.evaluate((tenant) => localStorage.setItem("tenant_id", tenant), TENANT);

  const queued = await page.evaluate(() =>
    (window as unknown as Harness).cvlOrders.createOrder({
      table_number: "4",
      items: [{ product_id: "prd-fries", quantity: 2 }],
      total_amount: 7,
    }),
  );
  assert.equal((queued as { syncPending: boolean }).syncPending, true);
  const localId = (queued as { id: string }).id;

  standin = await startStandin({ CVL_STANDIN_PORT: String(port) });
  const session = await cashierSession(standin.url);

  const result = await page.evaluate(async (token) => {
    const { cvlOrders } = window as unknown as Harness;
    localStorage.setItem("cvl.station.admin.auth_token", token);
    // The first clearing fails: the item stays due and is posted again.
    cvlOrders.host.failNext.mark_sync_item_synced = 1;
    cvlOrders.startOutboxDrain(60000);
    const runs = [];
    for (let i = 0; i < 4 && cvlOrders.host.rows.length > 0; i++)
      runs.push(await cvlOrders.triggerSyncQueueDrain());
    return { runs, rows: cvlOrders.host.rows.length };
  }, session.token);
  assert.equal(result.rows, 0);
  assert.ok(result.runs.some((r) => r.failed === 1));

  const orders = (await (
    await fetch(standin.url + "/api/orders?tenantId=" + TENANT, {
      headers: { Authorization: "Bearer " + session.token },
    })
  ).json()) as { clientOrderId: string | null; tableNumber: unknown }[];
  // The demo restaurant's own open orders carry no client id; the queued one was sent once.
  const sent = orders.filter((o) => o.clientOrderId !== null);
  assert.equal(sent.length, 1);
  assert.equal(sent[0].clientOrderId, localId);
  await page.close();
});

it("an order stored offline reaches the cloud with its note, its e-mail and its screen", async () => {
  standin ??= await startStandin({ CVL_STANDIN_PORT: String(port) });
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => document.title === "ready");
  await page.evaluate((tenant) => localStorage.setItem("tenant_id", tenant), TENANT);
  await context.setOffline(true);
  const queued = (await page.evaluate(() =>
    (window as unknown as Harness).cvlOrders.createOrder({
      source: "kiosk",
      order_type: "takeaway",
      customer_name: "Ann",
      customer_email: "ann@example.test",
      notes: "ring the back door",
      items: [{ product_id: "prd-fries", quantity: 1 }],
      total_amount: 3.5,
    }),
  )) as { id: string; syncPending: boolean };
  assert.equal(queued.syncPending, true);
  await context.setOffline(false);

  const session = await cashierSession(standin.url);
  const left = await page.evaluate(async (token) => {
    const { cvlOrders } = window as unknown as Harness;
    localStorage.setItem("cvl.station.admin.auth_token", token);
    for (let i = 0; i < 3 && cvlOrders.host.rows.length > 0; i++) await cvlOrders.triggerSyncQueueDrain();
    return cvlOrders.host.rows.length;
  }, session.token);
  assert.equal(left, 0);

  const orders = (await (
    await fetch(standin.url + "/api/orders?tenantId=" + TENANT, {
      headers: { Authorization: "Bearer " + session.token },
    })
  ).json()) as { clientOrderId: string | null; notes: unknown; customerEmail: unknown; source: unknown }[];
  const sent = orders.filter((o) => o.clientOrderId === queued.id);
  assert.equal(sent.length, 1);
  assert.deepEqual(
    { notes: sent[0].notes, customerEmail: sent[0].customerEmail, source: sent[0].source },
    { notes: "ring the back door", customerEmail: "ann@example.test", source: "kiosk" },
  );
  await context.close();
});
