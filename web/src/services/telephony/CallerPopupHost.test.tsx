import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CallEventHub } from "./callEventHub";
import type { CallerCustomer } from "./callerLookup";
import { CallerPopupHost } from "./CallerPopupHost";
import { chipState, favouriteProductsText } from "./callerCard";
import { ServiceLog } from "./serviceLog";
import { ringingCall } from "./testCalls";
import type { CallEvent, RepeatLastOrderEvent } from "./types";

const ava: CallerCustomer = {
  id: "cust-ava",
  name: "Ava Thompson",
  phone: "07700 900123",
  vip: true,
  visits: 12,
  totalSpend: 312.4,
  points: 240,
  lastVisitAt: "2026-01-11T19:30:00.000Z",
  lastOrderAt: "2026-01-11T19:30:00.000Z",
  lastOrderId: "ord-ava-0001-marg",
  favouriteProducts: ["margherita-pizza-large", "tiramisu"],
};

function ringing(phoneNumber: string, callId = "call-1"): CallEvent {
  return ringingCall(callId, phoneNumber);
}

afterEach(cleanup);

async function raise(hub: CallEventHub, event: CallEvent) {
  await act(async () => {
    hub.emitIncomingCall(event);
  });
}

describe("caller dialog", () => {
  it.each([
    ["no customer matches", "t-1"],
    ["no restaurant is loaded", null],
  ])("shows Unknown Customer with the number when %s", async (_, tenantId) => {
    const hub = new CallEventHub(new ServiceLog());
    const lookup = vi.fn(async () => null);
    render(<CallerPopupHost tenantId={tenantId} hub={hub} lookup={lookup} />);
    await raise(hub, ringing("07700 900999"));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Unknown Customer")).toBeTruthy();
    expect(
      within(dialog).getByText("No customer matched this number. Creation is not enabled yet."),
    ).toBeTruthy();
    expect(within(dialog).getByText("+447700900999")).toBeTruthy();
    fireEvent.click(within(dialog).getByText("Dismiss"));
    expect(screen.queryByRole("dialog")).toBeNull();
    if (!tenantId) expect(lookup).not.toHaveBeenCalled();
  });

  it("shows a known customer's card with its seven facts, and Repeat Last Order reaches the hub", async () => {
    const hub = new CallEventHub(new ServiceLog());
    const repeats: RepeatLastOrderEvent[] = [];
    hub.onRepeatLastOrder((e) => repeats.push(e));
    const onRepeat = vi.fn();
    const lookup = vi.fn(async (_tenant: string, phone: string) => (phone === "+447700900123" ? ava : null));
    render(<CallerPopupHost tenantId="t-1" hub={hub} lookup={lookup} onRepeatLastOrder={onRepeat} />);
    await raise(hub, ringing("+447700900123"));

    const dialog = await screen.findByRole("dialog", { name: "Incoming call" });
    const facts = Object.fromEntries(
      within(dialog)
        .getAllByRole("definition")
        .map((dd) => [dd.previousElementSibling!.textContent, dd.textContent]),
    );
    expect(facts).toMatchObject({
      VIP: "Yes",
      Orders: "12",
      "Total Spend": "£312.40",
      Points: "240",
      "Favourite Products": "margherita-p…, tiramisu",
    });
    expect(facts["Last Order"]).toMatch(/#ord-ava-$/);
    expect(facts["Last Visit"]).toMatch(/^2026-01-1\d \d\d:\d\d$/);
    expect(within(dialog).getByRole("heading").textContent).toBe("Ava ThompsonVIP");

    fireEvent.click(within(dialog).getByText("Repeat Last Order"));
    expect(repeats).toEqual([
      {
        tenantId: "t-1",
        customerId: "cust-ava",
        customerName: "Ava Thompson",
        phoneNumber: "+447700900123",
        lastOrderId: "ord-ava-0001-marg",
      },
    ]);
    expect(onRepeat).toHaveBeenCalledOnce();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows one dialog per call, newest first", async () => {
    const hub = new CallEventHub(new ServiceLog());
    render(<CallerPopupHost tenantId={null} hub={hub} />);
    await raise(hub, ringing("+441111", "a"));
    await raise(hub, ringing("+442222", "b"));
    await raise(hub, ringing("+442222", "b"));
    expect(screen.getAllByRole("dialog").map((d) => within(d).getByText(/^\+44/).textContent)).toEqual([
      "+442222",
      "+441111",
    ]);
  });
});

describe("caller dialog texts and the chip's state", () => {
  it.each([
    [[], "—"],
    [["short"], "short"],
    [["exactly12chr", "thirteen-char"], "exactly12chr, thirteen-cha…"],
  ])("favourite products %j read %j", (ids, text) => {
    expect(favouriteProductsText(ids)).toBe(text);
  });

  it.each([
    [false, "connected", "disabled"],
    [true, "connected", "connected"],
    [true, "connecting", "connecting"],
    [true, "reconnecting", "connecting"],
    [true, "error", "disconnected"],
    [true, "disconnected", "disconnected"],
  ] as const)("caller ID %s with status %s shows %s", (enabled, status, state) => {
    expect(chipState({ enabled, status })).toBe(state);
  });
});
