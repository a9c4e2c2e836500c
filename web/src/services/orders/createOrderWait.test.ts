// The order action's bound on the cloud post after the local store.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHostState } from "../../../tests/fakeHostOutbox";
import { setTransportForTests, tokenManager } from "../../clients/cloud/backendRequest";
import { createOrder } from "./createOrder";
import { cloudOrderIdFor } from "./offlineOrderIdMap";

let host: FakeHostState;
let answer: (() => void) | null = null;

beforeEach(() => {
  localStorage.clear();
  tokenManager.setTenantId("tenant-1");
  tokenManager.setToken("token-1");
  host = installFakeHost();
  // A cloud that answers only when the test lets it.
  setTransportForTests(
    (request) =>
      new Promise((resolve) => {
        answer = () =>
          resolve({
            status: 201,
            statusText: "Created",
            text: JSON.stringify({ id: "cloud-9", orderNumber: "C9", ...(request.body as object) }),
          });
      }),
  );
});

afterEach(() => {
  vi.useRealTimers();
  setTransportForTests(null);
  delete window.__CVL_HOST__;
});

describe("createOrder with a bound on the cloud", () => {
  it("answers the stored order when the cloud is late, and the late answer still clears and maps it", async () => {
    const order = {
      table_number: "5",
      total_amount: 3,
      items: [{ product_id: "prd-cola", quantity: 1 }],
      client_order_id: "sale-1",
    };
    const started = Date.now();
    const created = await createOrder(order, { cloudWaitMs: 50 });
    expect(Date.now() - started).toBeLessThan(1000);
    expect(created).toMatchObject({ id: "sale-1", syncPending: true });
    expect(host.orders.map((o) => o.id)).toEqual(["sale-1"]);
    expect(host.rows).toHaveLength(1);

    answer?.();
    await vi.waitFor(() => expect(host.rows).toHaveLength(0));
    // A payment kept under the local id meanwhile reaches the cloud's order.
    expect(cloudOrderIdFor("sale-1")).toBe("cloud-9");
  });
});
