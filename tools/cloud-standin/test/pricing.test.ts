// An order is billed what its screen showed: the fixture's "Pizza week"
// (10 % off the Margherita, every channel) and the restaurant's VAT mode,
// for each screen that prices a cart, and for lines added to a table later.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import { mapCampaign } from "../../../web/src/services/catalogue/campaign.js";
import { activeCampaignsFor } from "../../../web/src/services/pricing/campaigns.js";
import { posTotals, tablesStoredTotal, waiterKioskTotals } from "../../../web/src/services/pricing/totals.js";
import { startStandin, type Standin } from "../src/server.js";
import type { Fixture } from "../src/state.js";

const fixture = JSON.parse(readFileSync(new URL("../fixtures/demo-restaurant.json", import.meta.url), "utf8")) as Fixture;
let standin: Standin;
let token = "";

async function call(path: string, method = "GET", body?: unknown) {
  const response = await fetch(standin.url + path, {
    method,
    headers: { "Content-Type": "application/json", Authorization: "Bearer " + token },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : undefined };
}

before(async () => {
  standin = await startStandin({ port: 0, fixture, control: true });
  const login = await call("/api/auth/staff-login", "POST", { email: "manager@demo.test", password: "demo-manager" });
  token = login.body.token;
});
after(() => standin.close());

const PRICES: Record<string, number> = { "prd-margherita": 9.5, "prd-cola": 1.8, "prd-fries": 3.5 };
const cart = [
  { productId: "prd-margherita", quantity: 2 },
  { productId: "prd-cola", quantity: 1 },
  { productId: "prd-fries", quantity: 1 },
];
const pricedCart = cart.map((l) => ({ productId: l.productId, price: PRICES[l.productId], quantity: l.quantity }));

/** The page's own total for the cart on that screen. */
function pageTotal(source: string, orderType: string, vatInclusive: boolean): number {
  const settings = { vatRate: 20, vatInclusive };
  const all = fixture.campaigns!.map(mapCampaign);
  const type = orderType === "dine_in" ? "dine-in" : orderType;
  if (source === "pos") return posTotals({ lines: pricedCart, campaigns: activeCampaignsFor(all, "pos", type), settings }).total;
  if (source === "tables")
    return tablesStoredTotal({ lines: pricedCart, campaigns: activeCampaignsFor(all, "pos", "dine-in"), settings }).total;
  const channel = source === "staff" ? "staff" : "kiosk";
  return waiterKioskTotals({ lines: pricedCart, campaigns: activeCampaignsFor(all, channel, type), settings }).total;
}

describe("pricing like the page", () => {
  // Lines of £24.30 with £1.90 off the pizzas; VAT added is 20 % of £22.40.
  const cases: [string, string, boolean, number][] = [
    ["pos", "takeaway", true, 22.4],
    ["pos", "takeaway", false, 26.88],
    ["tables", "dine_in", true, 22.4],
    ["tables", "dine_in", false, 26.88],
    ["staff", "dine_in", true, 22.4],
    ["staff", "dine_in", false, 26.88],
    ["kiosk", "takeaway", true, 22.4],
    ["kiosk", "dine_in", false, 26.88],
    // An order no screen priced is summed from the menu.
    ["website", "delivery", true, 24.3],
  ];
  for (const [source, orderType, vatInclusive, total] of cases) {
    it(`${source} ${orderType}, VAT ${vatInclusive ? "included" : "added"}: £${total}`, async () => {
      assert.equal((await call("/api/settings", "PUT", { vatInclusive })).status, 200);
      const made = await call("/api/orders", "POST", { source, orderType, tableNumber: 5, items: cart });
      assert.equal(made.status, 201);
      assert.equal(made.body.total, total);
      if (source !== "website") assert.equal(made.body.total, pageTotal(source, orderType, vatInclusive));
      assert.equal((await call("/api/orders/" + made.body.id)).body.totalAmount, total);
      if (source === "website") return;
      assert.equal(made.body.campaignDiscount, 1.9);
      assert.deepEqual(
        made.body.items.map((i: { appliedCampaign: unknown }) => i.appliedCampaign),
        ["cmp-pizza-week", null, null],
      );
    });
  }

  it("keeps each line's campaign when lines join a table's open order", async () => {
    assert.equal((await call("/api/settings", "PUT", { vatInclusive: false })).status, 200);
    const made = await call("/api/orders", "POST", {
      source: "tables",
      orderType: "dine_in",
      tableNumber: 6,
      items: [{ productId: "prd-margherita", quantity: 1 }],
    });
    // 9.50 less 0.95, with 20 % VAT added.
    assert.equal(made.body.total, 10.26);
    const own = made.body.items.map((i: { productId: string; quantity: number; unitPrice: number; appliedCampaign: string }) => ({
      productId: i.productId,
      quantity: i.quantity,
      unitPrice: i.unitPrice,
      campaignId: i.appliedCampaign,
    }));
    const added = [
      { productId: "prd-margherita", quantity: 2, unitPrice: 9.5, campaignId: "cmp-pizza-week" },
      { productId: "prd-cola", quantity: 1, unitPrice: 1.8, campaignId: null },
    ];
    const replaced = await call("/api/orders/" + made.body.id + "/items", "PUT", { items: [...own, ...added] });
    assert.equal(replaced.status, 200);
    // 30.30 less 0.95 and 1.90 is 27.45; with VAT 32.94.
    assert.deepEqual([replaced.body.campaignDiscount, replaced.body.total], [2.85, 32.94]);
    // A line that names no campaign is billed in full.
    const plain = await call("/api/orders/" + made.body.id + "/items", "PUT", {
      items: [...own, { ...added[0], campaignId: undefined }],
    });
    assert.deepEqual([plain.body.campaignDiscount, plain.body.total], [0.95, 33.06]);
    await call("/api/settings", "PUT", { vatInclusive: true });
  });
});
