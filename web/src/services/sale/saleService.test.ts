import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetCloudPatience, untilAnswered } from "./bounded";
import { closeSale, saleKeyFor } from "./saleKeys";
import {
  CLOUD_STEP_MS,
  finishSale,
  menuForSale,
  placeSale,
  storeOrder,
  type SaleServices,
} from "./saleService";

const never = () => new Promise<never>(() => undefined);
const fail = () => Promise.reject(new Error("Network error — could not reach the cloud"));

function fakeServices(overrides: Partial<SaleServices> = {}): SaleServices {
  return {
    createOrder: vi.fn(async () => ({ id: "local-1", order_number: "L1", syncPending: true })),
    keepOrderUpdate: vi.fn(),
    recordOrderUpdate: vi.fn(async () => "sent" as const),
    recordTableUpdate: vi.fn(async () => "sent" as const),
    log: vi.fn(),
    ...overrides,
  };
}

const markPaid = {
  tenantId: "t1",
  orderId: "local-1",
  local: true,
  status: "pending",
  extra: { payment_received: true },
};
const tableState = { tenantId: "t1", tableId: "tbl-5", status: "Occupied", extra: {} };

beforeEach(() => {
  resetCloudPatience();
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

/** Runs the promise while the fake clock moves on, answering how long it took. */
async function timed<T>(promise: Promise<T>): Promise<{ value: T; ms: number }> {
  const start = Date.now();
  let done = false;
  let value!: T;
  void promise.then((v) => {
    done = true;
    value = v;
  });
  for (let i = 0; i < 100 && !done; i++) await vi.advanceTimersByTimeAsync(100);
  expect(done).toBe(true);
  return { value, ms: Date.now() - start };
}

describe("the steps after the local store", () => {
  type Step = "tableState" | "markPaid" | "customer" | "loyalty";
  const cases: [Step, "fails" | "hangs"][] = (
    ["tableState", "markPaid", "customer", "loyalty"] as Step[]
  ).flatMap((step) => [
    [step, "fails"],
    [step, "hangs"],
  ]);

  it.each(cases)(
    "%s %s: the receipt and the drawer still come within the short bound",
    async (step, fault) => {
      const broken = fault === "fails" ? fail : never;
      const services = fakeServices({
        recordTableUpdate: step === "tableState" ? vi.fn(broken) : vi.fn(async () => "sent" as const),
        recordOrderUpdate: step === "markPaid" ? vi.fn(broken) : vi.fn(async () => "sent" as const),
      });
      const print = vi.fn(async (loyalty: unknown) => loyalty !== undefined);
      const drawer = vi.fn(async () => undefined);
      const { value: finished, ms } = await timed(
        finishSale(services, {
          tableState,
          markPaid,
          customer: step === "customer" ? vi.fn(broken) : vi.fn(async () => undefined),
          loyalty: step === "loyalty" ? vi.fn(broken) : vi.fn(async () => ({ earned: 5 })),
          print,
          drawer,
        }),
      );
      expect(ms).toBeLessThanOrEqual(CLOUD_STEP_MS);
      expect(print).toHaveBeenCalledTimes(1);
      expect(print).toHaveBeenCalledWith(step === "loyalty" ? null : { earned: 5 });
      expect(finished.drawer).toBe("opened");
      // The payment is kept before it is sent, whatever the cloud does.
      expect(services.keepOrderUpdate).toHaveBeenCalledWith(markPaid);
      const { value: paid } = await timed(finished.paid);
      expect(paid).toBe(step === "markPaid" ? "kept" : "sent");
    },
  );

  it("a failing printer or drawer is reported, and nothing is asked twice", async () => {
    const services = fakeServices();
    const finished = await finishSale(services, {
      markPaid,
      print: async () => {
        throw new Error("printer off");
      },
      drawer: async () => {
        throw new Error("no port");
      },
    });
    expect(finished.drawer).toBe("failed");
    expect(services.recordOrderUpdate).toHaveBeenCalledTimes(1);
  });
});

describe("background retries", () => {
  it("tries a failing step again until the cloud answers, and not after", async () => {
    const step = vi
      .fn()
      .mockRejectedValueOnce(new Error("refused"))
      .mockRejectedValueOnce(new Error("503"))
      .mockResolvedValue("ok");
    const { value } = await timed(untilAnswered(step));
    expect(value).toBe(true);
    expect(step).toHaveBeenCalledTimes(3);
  });
});

describe("the menu check before the order", () => {
  const have = [{ id: "prd-cola" }];
  const fresh = [{ id: "prd-cola" }, { id: "prd-new" }];
  it.each([
    ["answers", () => Promise.resolve(fresh), fresh],
    ["answers an empty menu", () => Promise.resolve([]), have],
    ["fails", fail, have],
    ["hangs", never, have],
  ])("when the cloud %s the sale goes on within a second", async (_, load, want) => {
    const { value, ms } = await timed(menuForSale(load as () => Promise<{ id: string }[]>, have));
    expect(value).toEqual(want);
    expect(ms).toBeLessThanOrEqual(1000);
  });
});

describe("the sale's key", () => {
  it("stays the same for the same lines until the sale closes, so a retry is the same order", async () => {
    const first = saleKeyFor("waiter", "cola x1");
    expect(saleKeyFor("waiter", "cola x1")).toBe(first);
    expect(saleKeyFor("kiosk", "cola x1")).not.toBe(first);
    const other = saleKeyFor("waiter", "cola x2");
    expect(other).not.toBe(first);
    closeSale("waiter");
    expect(saleKeyFor("waiter", "cola x2")).not.toBe(other);

    const services = fakeServices();
    await storeOrder(services, { items: [] }, first);
    expect(services.createOrder).toHaveBeenCalledWith(
      { items: [], client_order_id: first },
      { cloudWaitMs: CLOUD_STEP_MS },
    );
  });
});

describe("a sale placed without a payment step (the waiter's)", () => {
  const payload = { items: [{ product_id: "prd-cola", quantity: 1 }], table_number: 5, created_at: "now" };

  it("is sent with its ticket once stored, while the table's state waits for the cloud", async () => {
    const services = fakeServices({ recordTableUpdate: vi.fn(never) });
    const print = vi.fn(async () => true);
    const { value } = await timed(
      placeSale(services, {
        screen: "waiter",
        payload,
        followUps: (ref) => ({ tableState: { ...tableState, extra: { current_order_id: ref.id } }, print }),
      }),
    );
    expect(value.ref).toEqual({ id: "local-1", number: "L1" });
    expect(value.finished.printed).toBe(true);
    expect(services.recordTableUpdate).toHaveBeenCalledWith(
      expect.objectContaining({ status: "Occupied", extra: { current_order_id: "local-1" } }),
    );
  });

  it("fails only when the order was not stored, and the retry of the same lines is the same order", async () => {
    const createOrder = vi
      .fn()
      .mockRejectedValueOnce(new Error("DB insert failed"))
      .mockResolvedValue({ id: "local-2", order_number: "L2" });
    const services = fakeServices({ createOrder });
    const sale = { screen: "waiter", payload, followUps: () => ({}) };
    await expect(placeSale(services, sale)).rejects.toThrow("DB insert failed");
    await placeSale(services, { ...sale, payload: { ...payload, created_at: "a second later" } });
    await placeSale(services, sale);
    const keys = createOrder.mock.calls.map(([p]) => (p as { client_order_id: string }).client_order_id);
    expect(keys[1]).toBe(keys[0]);
    expect(keys[2]).not.toBe(keys[1]);
  });
});

describe("a cloud that hangs through a whole sale", () => {
  it("costs one bound, not one per step, and is waited for again once it answers", async () => {
    let answer: (menu: { id: string }[]) => void = () => undefined;
    const hanging = new Promise<{ id: string }[]>((resolve) => (answer = resolve));
    const services = fakeServices({
      createOrder: vi.fn(async (_payload: unknown, options: { cloudWaitMs: number }) => ({
        id: "local-1",
        syncPending: true,
        waited: options.cloudWaitMs,
      })),
    });
    const { ms } = await timed(
      (async () => {
        await menuForSale(() => hanging, []);
        await storeOrder(services, {}, "k1");
        await finishSale(services, { loyalty: never, print: async () => true });
      })(),
    );
    expect(ms).toBeLessThanOrEqual(1100);
    expect(services.createOrder).toHaveBeenCalledWith(expect.anything(), { cloudWaitMs: 0 });
    // The late menu answers: the next sale waits for the cloud again.
    answer([{ id: "prd-cola" }]);
    await vi.advanceTimersByTimeAsync(0);
    await storeOrder(services, {}, "k2");
    expect(services.createOrder).toHaveBeenLastCalledWith(expect.anything(), { cloudWaitMs: CLOUD_STEP_MS });
  });
});
