import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const calls = vi.hoisted(() => ({
  lookup: [] as string[],
  preview: [] as number[],
  rewards: [] as string[],
  fail: false,
}));
vi.mock("../../services/loyalty/loyaltyService", () => ({
  loyaltyService: {
    lookupCustomerByPhone: async (_t: string, phone: string) => {
      calls.lookup.push(phone);
      if (calls.fail) throw new Error("offline");
      return { id: "c1", phone, loyaltyPoints: 120 };
    },
    earnPreview: async (_t: string, total: number) => {
      calls.preview.push(total);
      return { enabled: true, previewPoints: 12 };
    },
    listEligibleRewards: async (_t: string, who: { customerPhone: string }) => {
      calls.rewards.push(who.customerPhone);
      return { items: [], balance: 150 };
    },
  },
}));

import { useLoyaltyBox } from "./useLoyaltyBox";

beforeEach(() => {
  vi.useFakeTimers();
  calls.lookup = [];
  calls.preview = [];
  calls.rewards = [];
  calls.fail = false;
});
afterEach(() => vi.useRealTimers());

describe("the loyalty box", () => {
  it("runs its three requests once, 400 ms after the last keystroke", async () => {
    const { result, rerender } = renderHook(({ phone, total }) => useLoyaltyBox("demo", phone, total), {
      initialProps: { phone: "07", total: 12.5 },
    });
    expect(result.current.visible).toBe(false);
    for (const phone of ["07700", "077009", "0770090", "07700900123"]) {
      rerender({ phone, total: 12.5 });
      await act(async () => vi.advanceTimersByTime(150));
    }
    expect(calls.lookup).toEqual([]);
    await act(async () => vi.advanceTimersByTime(250));
    expect([calls.lookup, calls.preview, calls.rewards]).toEqual([["07700900123"], [12.5], ["07700900123"]]);
    expect(result.current).toMatchObject({ visible: true, lookedUp: true, loading: false });
    expect(result.current.rewards?.balance).toBe(150);
  });

  it("shows a failed lookup as looked up with no account", async () => {
    calls.fail = true;
    const { result } = renderHook(() => useLoyaltyBox("demo", "07700900123", 10));
    await act(async () => vi.advanceTimersByTime(400));
    expect(result.current).toMatchObject({ lookedUp: true, loading: false, customer: null });
  });
});
