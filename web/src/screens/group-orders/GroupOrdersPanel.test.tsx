import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mapCampaign } from "../../services/catalogue/campaign";
import { setTransportForTests } from "../../clients/cloud/backendRequest";
import type { TransportRequest } from "../../clients/cloud/transport";
import { CampaignsTab } from "./CampaignsTab";
import { GroupOrdersTab } from "./GroupOrdersTab";
import { mapGroupOrder } from "./groupOrderRules";
import { saveGroupOrderSettings } from "./groupOrderService";

let sent: TransportRequest[] = [];

beforeEach(() => {
  sent = [];
  setTransportForTests(async (request) => {
    sent.push(request);
    return { status: 200, statusText: "OK", text: request.method === "GET" ? "[]" : '{"id":"new"}' };
  });
  vi.spyOn(window, "alert").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  setTransportForTests(null);
  vi.restoreAllMocks();
});

const writes = () =>
  sent.filter((r) => r.method !== "GET").map((r) => [r.method, new URL(r.url).pathname, r.body]);
const wrap = (node: ReactNode) => render(<div>{node}</div>);

describe("the group order card", () => {
  it("shows a fixed discount larger than the basket as a £0.00 total and the whole saving", () => {
    const group = mapGroupOrder({
      id: "g1",
      code: "AB 1",
      hostName: "Ann",
      hostPhone: "0117",
      members: [{ name: "Ann" }, { name: "Bo" }],
      items: [{ name: "Fries", price: 3, quantity: 2 }],
      discount: { type: "fixed", value: 10, minimumTotal: 5 },
      expiresAt: new Date(Date.now() + 3.5 * 60000).toISOString(),
    });
    wrap(
      <GroupOrdersTab
        tenantId="t"
        settings={{}}
        groups={[group]}
        minimumMembers={2}
        timeLimit={30}
        refresh={() => {}}
      />,
    );
    const card = screen.getByText("AB 1").closest("article")!;
    const text = card.textContent ?? "";
    expect(text).toContain("Total:£0.00");
    expect(text).toContain("Subtotal:£6.00");
    expect(text).toContain("You saved £10.00!");
    expect(text).toContain("£10.00 Discount (Min: £5.00)");
    expect(within(card).getByText("Ready")).toBeTruthy();
    expect(within(card).getByText(/3 minutes left/).className).toContain("cvl-go-time-short");
  });

  it("checks out with the takeaway cash body to the encoded code, after confirming", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    const group = mapGroupOrder({ id: "g1", code: "A/B", items: [] });
    wrap(
      <GroupOrdersTab
        tenantId="t"
        settings={{}}
        groups={[group]}
        minimumMembers={2}
        timeLimit={30}
        refresh={() => {}}
      />,
    );
    fireEvent.click(screen.getByText("Checkout & send to kitchen"));
    await waitFor(() => expect(window.alert).toHaveBeenCalledWith("Order placed #new"));
    expect(writes()).toEqual([
      ["POST", "/api/group-orders/A%2FB/checkout", { orderType: "takeaway", paymentMethod: "cash" }],
    ]);
  });
});

describe("the campaigns tab", { timeout: 15000 }, () => {
  const lunch = mapCampaign({
    id: "c1",
    name: "Lunch",
    startDate: "2020-01-01",
    endDate: "2099-12-31",
    discountType: "percentage",
    discountValue: 15,
    channels: ["kiosk"],
  });

  it("saves a duplicate as a new campaign named with (Copy), and deletes without asking", async () => {
    const confirm = vi.spyOn(window, "confirm");
    const reload = vi.fn();
    wrap(
      <CampaignsTab
        tenantId="t"
        campaigns={[lunch]}
        products={[]}
        filter="all"
        onFilter={() => {}}
        reload={reload}
      />,
    );
    fireEvent.click(screen.getByText(/Duplicate campaign/));
    expect((screen.getByDisplayValue("Lunch (Copy)") as HTMLInputElement).value).toBe("Lunch (Copy)");
    fireEvent.click(screen.getByRole("button", { name: "Create Campaign" }));
    await waitFor(() => expect(window.alert).toHaveBeenCalledWith("Campaign created successfully!"));
    fireEvent.click(screen.getByText(/Delete campaign/));
    await waitFor(() => expect(window.alert).toHaveBeenCalledWith("Campaign deleted successfully!"));
    expect(confirm).not.toHaveBeenCalled();
    const [create, remove] = writes();
    expect(create.slice(0, 2)).toEqual(["POST", "/api/menu/campaigns"]);
    expect(create[2]).toMatchObject({
      name: "Lunch (Copy)",
      enabled: true,
      channels: ["kiosk"],
      discountValue: 15,
    });
    expect(remove.slice(0, 2)).toEqual(["DELETE", "/api/menu/campaigns/c1"]);
    expect(reload).toHaveBeenCalledTimes(2);
  });

  it("shows the past filter's own empty texts", () => {
    wrap(
      <CampaignsTab
        tenantId="t"
        campaigns={[lunch]}
        products={[]}
        filter="past"
        onFilter={() => {}}
        reload={() => {}}
      />,
    );
    expect(screen.getByText("No Past Campaigns")).toBeTruthy();
    expect(screen.getByText("No past campaigns found")).toBeTruthy();
  });
});

describe("group-order settings", () => {
  it("write only groupOrders, so the rest of the record is left to the cloud", async () => {
    await saveGroupOrderSettings("t", {
      enabled: true,
      timeLimit: "45",
      minimumMembers: "3",
      autoDiscount: { enabled: true, type: "percentage", value: "10", minimumTotal: "0" },
    });
    const [put] = writes();
    expect(put[0]).toBe("PUT");
    expect(put[1]).toBe("/api/settings");
    expect(Object.keys(put[2] as object)).toEqual(["groupOrders"]);
    expect(put[2]).toMatchObject({ groupOrders: { timeLimit: 45, minimumMembers: 3 } });
  });
});
