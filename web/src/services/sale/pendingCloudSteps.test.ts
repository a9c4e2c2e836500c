import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CloudStep, CloudStepSender } from "./pendingCloudSteps";
import type { SaleServices } from "./saleService";

const customer: CloudStep = { kind: "customer", tenantId: "t1", name: "Ann", phone: "07700 900444" };
const award: CloudStep = {
  kind: "loyalty",
  tenantId: "t1",
  orderId: "local-1",
  orderTotal: 12.5,
  customerPhone: "07700 900444",
  customerName: "Ann",
};

const never = () => new Promise<never>(() => undefined);

/** A fresh page: the module's timer and tries start from nothing, local storage stays. */
async function page() {
  vi.resetModules();
  const steps = await import("./pendingCloudSteps");
  const sale = await import("./saleService");
  return { ...steps, ...sale };
}

function cloud(answers: (() => Promise<unknown>)[] = []): CloudStepSender & { sent: CloudStep[] } {
  const sent: CloudStep[] = [];
  return {
    sent,
    send: (step) => {
      sent.push(step);
      return (answers.shift() ?? (() => Promise.resolve({ ok: true })))();
    },
  };
}

function services(keepCloudStep: SaleServices["keepCloudStep"]): SaleServices {
  return {
    createOrder: vi.fn(),
    keepOrderUpdate: vi.fn(),
    recordOrderUpdate: vi.fn(async () => "sent" as const),
    recordTableUpdate: vi.fn(async () => "sent" as const),
    keepCloudStep,
    log: vi.fn(),
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe("a sale's customer and loyalty steps", () => {
  it.each([
    ["customer", "answers", () => Promise.resolve({ id: "c1" }), false],
    ["customer", "fails", () => Promise.reject(new Error("503")), true],
    ["customer", "hangs", never, true],
    ["loyalty", "answers", () => Promise.resolve({ earned: 12 }), false],
    ["loyalty", "answers nothing", () => Promise.resolve(null), true],
    ["loyalty", "fails", () => Promise.reject(new Error("refused")), true],
    ["loyalty", "hangs", never, true],
  ] as const)("%s whose first try %s: kept for later is %s", async (kind, _, first, keptAfter) => {
    const { finishSale, keepCloudStep, readPendingCloudSteps } = await page();
    const sender = cloud();
    const print = vi.fn(async () => true);
    const done = finishSale(
      services((s) => keepCloudStep(s, sender)),
      {
        ...(kind === "customer" ? { customer: first } : { loyalty: first }),
        keep: kind === "customer" ? { customer } : { loyalty: award },
        print,
      },
    );
    await vi.advanceTimersByTimeAsync(2500);
    await done;
    // Kept before the first try, whatever the cloud does, and the receipt never waits past the bound.
    expect(print).toHaveBeenCalledTimes(1);
    expect(readPendingCloudSteps().map((s) => s.kind)).toEqual(keptAfter ? [kind] : []);
  });

  it("a step the page could not finish is sent after a reload, once, and then forgotten", async () => {
    const first = await page();
    first.keepCloudStep(award, cloud())(false);
    first.keepCloudStep(customer, cloud())(false);
    // The page closes: its timers go with it.
    vi.clearAllTimers();

    const later = await page();
    const sender = cloud([() => Promise.reject(new Error("still down"))]);
    later.resumePendingCloudSteps(sender);
    await vi.advanceTimersByTimeAsync(0);
    // The award failed again, the customer went.
    expect(sender.sent.map((s) => s.kind)).toEqual(["loyalty", "customer"]);
    expect(later.readPendingCloudSteps().map((s) => s.kind)).toEqual(["loyalty"]);

    await vi.advanceTimersByTimeAsync(later.CLOUD_STEPS_RETRY_MS);
    expect(sender.sent.map((s) => s.kind)).toEqual(["loyalty", "customer", "loyalty"]);
    expect(later.readPendingCloudSteps()).toEqual([]);
    await vi.advanceTimersByTimeAsync(later.CLOUD_STEPS_RETRY_MS * 3);
    expect(sender.sent).toHaveLength(3);
  });

  it("an award is never sent twice at once or kept twice for one order", async () => {
    const { keepCloudStep, flushPendingCloudSteps, readPendingCloudSteps } = await page();
    const sender = cloud();
    const end = keepCloudStep(award, sender);
    keepCloudStep(award, sender);
    expect(readPendingCloudSteps()).toHaveLength(1);
    // The first try is still under way: the retries leave it to that try.
    expect(await flushPendingCloudSteps(sender)).toBe(0);
    expect(sender.sent).toEqual([]);
    end(true);
    expect(readPendingCloudSteps()).toEqual([]);
  });

  it.each([
    [{ orderTotal: 10, customerPhone: " 07700 900444 " }, true],
    [{ orderTotal: 10, customerPhone: "  " }, false],
    [{ orderTotal: 0, customerPhone: "07700 900444" }, false],
    [{ orderTotal: 10, customerPhone: "07700 900444", orderId: "" }, false],
  ])("an award is kept only for an order that earns: %o", async (input, earns) => {
    const { loyaltyStep } = await page();
    const step = loyaltyStep({ tenantId: "t1", orderId: "o1", customerName: "Ann", ...input });
    expect(step !== null).toBe(earns);
    if (step?.kind === "loyalty") expect(step.customerPhone).toBe("07700 900444");
  });
});
