import { cleanup, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { mapCampaign } from "../catalogue/campaign";
import { menuService } from "../catalogue/menuService";
import { TenantContext, type TenantContextValue } from "../tenant/tenantContext";
import { useActiveCampaigns } from "./useActiveCampaigns";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function wrapper(tenantId: string) {
  const value = { tenantId } as TenantContextValue;
  return ({ children }: { children: ReactNode }) => (
    <TenantContext.Provider value={value}>{children}</TenantContext.Provider>
  );
}

const campaigns = [
  mapCampaign({
    id: "dine",
    name: "Lunch",
    orderType: "dine-in",
    discountType: "percentage",
    discountValue: 10,
  }),
  mapCampaign({ id: "web", name: "Online", orderType: "online", discountValue: 5 }),
  mapCampaign({ id: "off", name: "Old", enabled: false }),
  mapCampaign({ id: "over", name: "Spring", startDate: "2020-03-01", endDate: "2020-03-31" }),
];

describe("useActiveCampaigns", () => {
  it.each([
    ["both", "pos", ["dine"]],
    ["dine-in", "tables", ["dine"]],
    ["delivery", "qr-menu", ["web"]],
  ])("order type %s on %s keeps %j", async (orderType, channel, expected) => {
    vi.spyOn(menuService, "getCampaigns").mockResolvedValue(campaigns);
    const tenant = "t-" + orderType + channel;
    const { result } = renderHook(() => useActiveCampaigns(orderType, channel), { wrapper: wrapper(tenant) });
    await waitFor(() => expect(result.current.map((c) => c.id)).toEqual(expected));
  });

  it("a failed load discounts nothing", async () => {
    const load = vi.spyOn(menuService, "getCampaigns").mockRejectedValue(new Error("offline"));
    const { result } = renderHook(() => useActiveCampaigns(), { wrapper: wrapper("t-fail") });
    await waitFor(() => expect(load).toHaveBeenCalledWith("t-fail"));
    expect(result.current).toEqual([]);
  });
});
