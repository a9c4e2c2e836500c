// The till's totals for a 100-line cart, pricing alone: `posTotals` over the
// cart's lines as the point of sale hands them over (`pricedLines`: the unit
// price from the line, customised or not), with the restaurant's campaigns, a coupon and a
// manual discount, in Node without a page. Time per call, median and p99 of
// batches, and the calls per second. Figures are printed only.
// Usage (from web/): node --import tsx ../bench/pos_cart_totals.mts [calls]
import type { PricingCampaign } from "../web/src/services/pricing/campaigns";
import { posTotals, type ManualDiscount } from "../web/src/services/pricing/totals";
import {
  pricedLines,
  type PosCartLine,
} from "../web/src/screens/pos/cartLines";

const calls = Math.max(1000, Number(process.argv[2] ?? "200000") || 200000);
const LINES = 100;
const BATCH = 1000;

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[
    Math.min(sorted.length - 1, Math.round(p * (sorted.length - 1)))
  ];
}

// 100 lines over 40 products; every fifth line customised (its own price).
const cart = Array.from({ length: LINES }, (_, i) => {
  const product = {
    id: "prd-" + (i % 40),
    name: "Product " + (i % 40),
    price: 2 + (i % 17) * 0.55,
  };
  return {
    lineId: "line-" + i,
    product,
    quantity: 1 + (i % 3),
    ...(i % 5 === 0
      ? { total_price: product.price + 1.2, modifications: ["Extra cheese"] }
      : {}),
  } as unknown as PosCartLine;
});

const campaign = (
  id: string,
  fields: Partial<PricingCampaign>,
): PricingCampaign => ({
  id,
  name: id,
  startDate: "2026-01-01",
  endDate: "2099-12-31",
  discount: { type: "percentage", value: 10, minimumTotal: 0 },
  products: [],
  allProducts: false,
  orderType: "all",
  channels: [],
  enabled: true,
  priority: 1,
  ...fields,
});
// The demo restaurant's kind of list: two product campaigns, one order-wide, one the coupon names.
const campaigns: PricingCampaign[] = [
  campaign("Pizza week", { products: ["prd-1", "prd-2", "prd-3", "prd-4"] }),
  campaign("Drinks hour", {
    products: ["prd-30", "prd-31"],
    discount: { type: "fixed", value: 0.5, minimumTotal: 0 },
  }),
  campaign("Big order", {
    allProducts: true,
    discount: { type: "fixed", value: 5, minimumTotal: 40 },
    priority: 2,
  }),
  campaign("Welcome back", {
    allProducts: true,
    discount: { type: "percentage", value: 5, minimumTotal: 0 },
  }),
];
const manual: ManualDiscount = { type: "fixed", value: "2.50" };
const settings = { vatRate: 20, vatInclusive: true, showVAT: true };

// What the till passes per change of the cart.
const totals = () =>
  posTotals({
    lines: pricedLines(cart),
    campaigns,
    coupon: " welcome BACK ",
    manual,
    settings,
  });

let sink = 0;
for (let i = 0; i < 20 * BATCH; i++) sink += totals().total;

const perCall: number[] = [];
const started = process.hrtime.bigint();
for (let done = 0; done < calls; done += BATCH) {
  const t = process.hrtime.bigint();
  for (let i = 0; i < BATCH; i++) sink += totals().total;
  perCall.push(Number(process.hrtime.bigint() - t) / 1000 / BATCH);
}
const seconds = Number(process.hrtime.bigint() - started) / 1e9;

const sample = totals();
console.log(
  `100-line cart totals (${LINES} lines, ${campaigns.length} campaigns, coupon and manual discount): ` +
    `subtotal £${sample.subtotal.toFixed(2)}, discount £${sample.discount.toFixed(2)}, total £${sample.total.toFixed(2)}`,
);
console.log(`  ${calls} calls in batches of ${BATCH}`);
console.log(
  `  per call: median ${percentile(perCall, 0.5).toFixed(2)} µs, p99 ${percentile(perCall, 0.99).toFixed(2)} µs ` +
    `(${Math.round(calls / seconds).toLocaleString("en-GB")} calls/s)`,
);
if (!Number.isFinite(sink)) console.log("unexpected total");
