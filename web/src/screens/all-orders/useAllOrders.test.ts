import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { BackendError, REQUEST_CANCELLED } from "../../clients/cloud/backendRequest";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { ordersService } from "../../services/orders/ordersService";
import { useAllOrders, type OrderFilters } from "./useAllOrders";

const order = (id: string): AppOrder => ({
  id,
  order_number: id,
  items: [],
  status: "pending",
  created_at: "2026-03-02T12:00:00Z",
});

/** Each page request waits until the test answers it; an aborted one fails as the cloud client does. */
function pendingPages() {
  const answers: { status?: string; answer: (items: AppOrder[]) => void; fail: (e: unknown) => void }[] = [];
  vi.spyOn(ordersService, "getOrdersPage").mockImplementation(
    (_tenant, options = {}) =>
      new Promise((resolve, reject) => {
        options.signal?.addEventListener("abort", () => reject(new BackendError(REQUEST_CANCELLED)));
        answers.push({
          status: options.status,
          answer: (items) => resolve({ items, nextCursor: null }),
          fail: reject,
        });
      }),
  );
  return answers;
}

afterEach(() => vi.restoreAllMocks());

describe("useAllOrders", () => {
  it("aborts a running load when the filters change and never shows the cancellation", async () => {
    const answers = pendingPages();
    const { result, rerender } = renderHook(
      ({ filters }: { filters: OrderFilters }) => useAllOrders("t1", filters, null),
      {
        initialProps: { filters: { status: "", from: "", to: "" } },
      },
    );
    expect(result.current.loading).toBe(true);
    rerender({ filters: { status: "ready", from: "", to: "" } });
    await waitFor(() => expect(answers).toHaveLength(2));
    act(() => answers[1].answer([order("r1")]));
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.orders.map((o) => o.id)).toEqual(["r1"]);
    expect(result.current.error).toBeNull();
  });

  it("shows a failure, keeps the last list, and loads again on refresh", async () => {
    const answers = pendingPages();
    const { result } = renderHook(() => useAllOrders("t1", { status: "", from: "", to: "" }, null));
    await waitFor(() => expect(answers).toHaveLength(1));
    act(() => answers[0].answer([order("a"), order("b")]));
    await waitFor(() => expect(result.current.orders).toHaveLength(2));

    act(() => result.current.refresh());
    await waitFor(() => expect(answers).toHaveLength(2));
    act(() => answers[1].fail(new BackendError("Service unavailable", 503)));
    await waitFor(() => expect(result.current.error).toBe("Service unavailable"));
    expect(result.current.orders).toHaveLength(2);

    act(() => result.current.replaceOrder({ ...order("b"), status: "cancelled" }));
    expect(result.current.orders[1].status).toBe("cancelled");
  });
});
