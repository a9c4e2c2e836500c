import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { setTransportForTests, tokenManager } from "../../../clients/cloud/backendRequest";
import type { Consent, CustomerOrder, SegmentSettings } from "../data/customerRecords";
import {
  appendOrders,
  checkSegmentForm,
  consentChange,
  consentErrorKey,
  lastOrderText,
  preselectedChoice,
  segmentForm,
  type SegmentField,
} from "./customerRules";
import { useCustomerList } from "./useCustomerList";

describe("customer list requests", () => {
  afterEach(() => {
    setTransportForTests(null);
    vi.useRealTimers();
  });

  it("a search typed and a segment changed within 300 ms go out as one request for page 1", async () => {
    vi.useFakeTimers();
    const urls: URL[] = [];
    tokenManager.setToken("token-1");
    setTransportForTests(async (request) => {
      urls.push(new URL(request.url));
      return { status: 200, statusText: "OK", text: JSON.stringify({ items: [], total: 0 }) };
    });
    const { result } = renderHook(() => useCustomerList("T"));
    await act(async () => {});
    act(() => result.current.goTo(3));
    await act(async () => {});
    urls.length = 0;

    act(() => result.current.type("  ada "));
    act(() => vi.advanceTimersByTime(120));
    act(() => result.current.change({ valueSegment: "vip" }));
    await act(async () => {
      vi.advanceTimersByTime(1000);
    });

    expect(urls).toHaveLength(1);
    const q = urls[0].searchParams;
    expect([q.get("page"), q.get("pageSize"), q.get("q"), q.get("valueSegment")]).toEqual([
      "1",
      "25",
      "ada",
      "vip",
    ]);
  });

  it("shows only the newest answer when an older one arrives last", async () => {
    tokenManager.setToken("token-1");
    const pending: { segment: string; answer: () => void }[] = [];
    setTransportForTests(
      (request) =>
        new Promise((resolve) => {
          const segment = new URL(request.url).searchParams.get("valueSegment") ?? "";
          const body = { items: [{ id: "c-" + (segment || "all"), displayName: segment }], total: 1 };
          pending.push({
            segment,
            answer: () => resolve({ status: 200, statusText: "OK", text: JSON.stringify(body) }),
          });
        }),
    );
    const { result } = renderHook(() => useCustomerList("T"));
    await waitFor(() => expect(pending).toHaveLength(1));
    act(() => result.current.change({ valueSegment: "vip" }));
    await waitFor(() => expect(pending).toHaveLength(2));
    await act(async () => pending[1].answer());
    await act(async () => pending[0].answer());
    expect(result.current.list?.items.map((c) => c.id)).toEqual(["c-vip"]);
  });
});

describe("customer rules", () => {
  it.each([
    [null, null],
    [-1, "growthCustomers.today"],
    [0, "growthCustomers.today"],
    [1, "growthCustomers.yesterday"],
    [12, "growthCustomers.daysAgo"],
  ])("last order %s days ago → %s", (days, key) => {
    expect(lastOrderText(days)?.key ?? null).toBe(key);
  });

  it("'Load more' with a page overlapping what is shown adds no duplicate", () => {
    const order = (id: string): CustomerOrder => ({
      orderId: id,
      createdAt: "2026-12-01",
      channel: "pos",
      orderNumber: id,
      total: 1,
      counted: true,
      status: "paid",
    });
    const shown = ["1", "2", "3"].map(order);
    const merged = appendOrders(shown, ["3", "4", "4", "5"].map(order));
    expect(merged.map((o) => o.orderId)).toEqual(["1", "2", "3", "4", "5"]);
  });
});

describe("the permission editor", () => {
  const c = (status: Consent["status"], actorType: string | null, source: string | null = null): Consent => ({
    status,
    actorType,
    source,
  });

  it.each([
    [c("unknown", null), "granted"],
    [c("denied", "manager"), "granted"],
    [c("denied", "customer"), "denied"],
    [c("granted", "manager"), "denied"],
  ])("preselects for %j: %s", (consent, choice) => {
    expect(preselectedChoice(consent)).toBe(choice);
  });

  it.each([
    [
      "a guest's own opt-out blocks agreed",
      c("denied", "customer"),
      "granted",
      "Signed the form at the till",
      false,
    ],
    ["evidence under 5 characters", c("unknown", null), "granted", "  ok  ", false],
    ["evidence over 500 characters", c("unknown", null), "granted", "x".repeat(501), false],
    ["five characters after trimming", c("unknown", null), "granted", "  asked ", true],
    ["declining needs no evidence", c("denied", "customer"), "denied", "", true],
  ] as const)("%s", (_, consent, choice, evidence, ok) => {
    const change = consentChange(consent, choice, evidence);
    expect(change.ok).toBe(ok);
  });

  it("sends the evidence trimmed, and none when blank", () => {
    expect(consentChange(c("unknown", null), "granted", "  told us at the till ")).toEqual({
      ok: true,
      body: { status: "granted", evidence: "told us at the till" },
    });
    expect(consentChange(c("granted", "manager"), "denied", "  ")).toEqual({
      ok: true,
      body: { status: "denied" },
    });
  });

  it.each([
    ["consent_evidence_required", "growthCustomers.consent.evidenceNeeded"],
    ["consent_customer_opt_out", "growthCustomers.consent.optedOut"],
    ["consent_push_managed_by_app", "growthCustomers.consent.pushManaged"],
    ["Request failed (500)", "growthCustomers.consent.saveFailed"],
  ])("the cloud's %s shows %s", (message, key) => {
    expect(consentErrorKey(message)).toBe(key);
  });
});

describe("segment settings checks", () => {
  const base: SegmentSettings = {
    regularMinOrders: 2,
    loyalMinOrders: 5,
    loyalMinSpend: 100,
    loyalMinDirectOrders: 1,
    loyalMinTenureDays: 30,
    vipMinOrders: 10,
    vipMinSpend: 300,
    vipRequiresLoyaltyMember: false,
    atRiskAfterDays: 45,
    lostAfterDays: 90,
  };
  const errorsOf = (patch: Partial<Record<SegmentField, string>>) => {
    const result = checkSegmentForm({ ...segmentForm(base), ...patch });
    return result.ok ? {} : result.errors;
  };
  const e = (key: string) => "growthCustomers.segments.errors." + key;

  it.each([
    ["lost 90 with at risk 90", { atRiskAfterDays: "90", lostAfterDays: "90" }, { lostAfterDays: e("lost") }],
    ["lost 91 with at risk 90", { atRiskAfterDays: "90", lostAfterDays: "91" }, {}],
    [
      "VIP 1 order, regular 2, VIP spend 0",
      { vipMinOrders: "1", regularMinOrders: "2", vipMinSpend: "0" },
      { vipMinOrders: e("vipBelowRegular") },
    ],
    ["VIP 1 order with a spend", { vipMinOrders: "1", vipMinSpend: "50" }, {}],
    ["an empty field", { loyalMinTenureDays: "" }, { loyalMinTenureDays: e("whole") }],
    ["a fraction of an order", { loyalMinOrders: "4.5" }, { loyalMinOrders: e("whole") }],
    ["regular 1", { regularMinOrders: "1" }, { regularMinOrders: e("regular") }],
    ["loyal below regular", { regularMinOrders: "6" }, { loyalMinOrders: e("loyal") }],
    ["spend with three decimals", { loyalMinSpend: "10.125" }, { loyalMinSpend: e("spend") }],
    ["direct orders above loyal", { loyalMinDirectOrders: "6" }, { loyalMinDirectOrders: e("direct") }],
    ["tenure 3651", { loyalMinTenureDays: "3651" }, { loyalMinTenureDays: e("tenure") }],
    ["at risk 0", { atRiskAfterDays: "0" }, { atRiskAfterDays: e("atRisk") }],
  ])("%s", (_, patch, errors) => {
    expect(errorsOf(patch)).toEqual(errors);
  });

  it("reads a comma as the decimal point", () => {
    const result = checkSegmentForm({ ...segmentForm(base), vipMinSpend: "249,5" });
    expect(result.ok && result.settings.vipMinSpend).toBe(249.5);
  });
});
