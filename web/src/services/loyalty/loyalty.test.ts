// The loyalty client against the stand-in's fixture, and the receipt lines.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { startStandin, type RunningStandin } from "../../../tests/standin";

let standin: RunningStandin;
let tenantId = "";

beforeAll(async () => {
  standin = await startStandin();
  vi.stubGlobal("__CVL_BUILD_SETTINGS__", { BACKEND_URL: standin.url + "/api" });
  const { backendRequest, tokenManager } = await import("../../clients/cloud/backendRequest");
  const session = await backendRequest<{ token: string; tenantId: string }>("/auth/staff-login", {
    method: "POST",
    body: { email: "cashier@demo.test", password: "demo-cashier" },
  });
  tokenManager.setToken(session.token);
  tokenManager.setTenantId(session.tenantId);
  tenantId = session.tenantId;
}, 30000);
afterAll(async () => {
  vi.unstubAllGlobals();
  await standin?.stop();
});

const service = async () => import("./loyaltyService");

describe("loyalty against the stand-in", () => {
  it("finds a customer by phone with points, rewards and an unknown phone as null", async () => {
    const { loyaltyService } = await service();
    expect(await loyaltyService.lookupCustomerByPhone(tenantId, "07700 900123")).toMatchObject({
      id: "cust-ava",
      loyaltyPoints: 240,
    });
    expect(await loyaltyService.lookupCustomerByPhone(tenantId, "01234")).toBeNull();
    const eligible = await loyaltyService.listEligibleRewards(tenantId, { customerPhone: "07700 900123" });
    expect(eligible.balance).toBe(240);
    expect(eligible.items.map((r) => [r.id, r.eligible])).toEqual([
      ["rw-drink", true],
      ["rw-pizza", false],
    ]);
    expect(await loyaltyService.getRule(tenantId)).toMatchObject({ enabled: true });
    expect((await loyaltyService.listCustomers(tenantId, "leo")).map((c) => c.id)).toEqual(["cust-leo"]);
    // An id with a slash stays one path segment; a missing customer reads as null.
    expect(await loyaltyService.getCustomer(tenantId, "cust/ava")).toBeNull();
    expect(await loyaltyService.getCustomer(tenantId, "cust-ava")).toMatchObject({ name: "Ava Thompson" });
  });

  it("earns once per order, then redeems a reward, and the receipt shows the points", async () => {
    const { earnLoyaltyForOrder, loyaltyReceiptLines, loyaltyService } = await service();
    const order = { tenantId, orderId: "ord-loyal-1", orderTotal: 25.6, customerPhone: " 07700 900456 " };
    const first = await earnLoyaltyForOrder(order);
    expect(first).toMatchObject({ earned: 25, loyaltyPoints: 60, skipped: false });
    expect(await earnLoyaltyForOrder(order)).toMatchObject({ skipped: true });
    expect(loyaltyReceiptLines(first, ["Thank you"])).toEqual([
      "Thank you",
      "Loyalty points earned: +25",
      "Loyalty balance: 60 pts",
    ]);
    const redeemed = await loyaltyService.redeemReward(tenantId, {
      customerPhone: "07700900123",
      rewardId: "rw-drink",
    });
    expect(redeemed).toMatchObject({ rewardTitle: "Free soft drink", pointsSpent: 100 });
    expect((await loyaltyService.listCorvellaPointsRedemptions(tenantId)).length).toBe(1);
  });

  it.each([
    ["no phone", { orderTotal: 10, customerPhone: "  " }],
    ["a zero total", { orderTotal: 0, customerPhone: "07700 900456" }],
    ["no order id", { orderTotal: 10, customerPhone: "07700 900456", orderId: "" }],
  ])("earns nothing with %s", async (_, over) => {
    const { earnLoyaltyForOrder } = await service();
    expect(await earnLoyaltyForOrder({ tenantId, orderId: "ord-x", ...over })).toBeNull();
  });

  it("a failed earn answers null", async () => {
    const { earnLoyaltyForOrder } = await service();
    expect(
      await earnLoyaltyForOrder({
        tenantId: "other-tenant",
        orderId: "o",
        orderTotal: 5,
        customerPhone: "1",
      }),
    ).toBeNull();
  });

  it.each([
    [null, []],
    [{ skipped: true, earned: 5, loyaltyPoints: 10 }, []],
    [{ earned: 0, loyaltyPoints: 10 }, ["Loyalty balance: 10 pts"]],
    [{ earned: 3 }, ["Loyalty points earned: +3"]],
  ])("receipt lines of %j", async (result, expected) => {
    const { loyaltyReceiptLines } = await service();
    expect(loyaltyReceiptLines(result)).toEqual(expected);
  });
});
