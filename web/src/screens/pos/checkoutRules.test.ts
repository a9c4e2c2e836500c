// @vitest-environment node
import { describe, expect, it } from "vitest";
import { newPaymentLeg, summarizeLegs } from "../../services/pricing/splitTender";
import {
  cashWasTaken,
  checkoutErrorText,
  checkoutFieldProblem,
  effectiveOrderType,
  orderCountsAsPaid,
  parseOrderAnswer,
  splitPaymentPlan,
} from "./checkoutRules";

describe("before a checkout starts", () => {
  it.each([
    [3, "takeaway", "dine_in"],
    [null, "delivery", "delivery"],
    ["", "takeaway", "takeaway"],
  ] as const)("table %j with %s chosen is %s", (table, chosen, effective) => {
    expect(effectiveOrderType(table, chosen)).toBe(effective);
  });

  it.each([
    ["dine_in", null, "", "", "", "table"],
    ["dine_in", 2, "", "", "", null],
    ["takeaway", null, " ", "077", "", "name"],
    ["takeaway", null, "Ada", "", "", "phone"],
    ["takeaway", null, "Ada", "077", "", null],
    ["delivery", null, "Ada", "077", " ", "address"],
    ["delivery", null, "Ada", "077", "1 Quay Row", null],
  ] as const)(
    "%s table %j name %j phone %j address %j: %j",
    (orderType, tableNumber, name, phone, address, problem) => {
      expect(checkoutFieldProblem({ orderType, tableNumber, name, phone, address })).toBe(problem);
    },
  );
});

describe("a split bill", () => {
  const legs = (card: string, cash: string) =>
    summarizeLegs([newPaymentLeg("card", card), newPaymentLeg("cash", cash)], 25.5);
  const options = { hasTerminal: true, terminalProvider: null, leftToPayLabel: "Left to pay" };

  it.each([
    [legs("20", "5.50"), options, { ok: true, method: "card", amount: 20 }],
    [legs("", "25.50"), options, { ok: true, method: "cash", amount: 25.5 }],
    [legs("20", "2"), options, { ok: false, kind: "unpaid", error: "Left to pay: £3.50" }],
    [legs("20", "5.50"), { ...options, hasTerminal: false }, { ok: false, kind: "no_terminal" }],
    [
      legs("20", "5.50"),
      { ...options, hasTerminal: false, terminalProvider: "stripe" },
      { ok: true, method: "card", amount: 20 },
    ],
  ])("%#: is charged as planned", (summary, opts, plan) => {
    expect(splitPaymentPlan(summary, 25.5, opts)).toEqual(plan);
  });
});

describe("after the order service answered", () => {
  it.each([
    ["ord-7", { id: "ord-7", number: "ord-7", syncPending: false }],
    [
      { id: 9, orderNumber: "A-12" },
      { id: "9", number: "A-12", syncPending: false },
    ],
    [
      { id: "local-1", syncPending: true },
      { id: "local-1", number: "local-1", syncPending: true },
    ],
    [{ order_number: "5" }, null],
    ["", null],
    [null, null],
  ])("%j → %j", (answer, parsed) => {
    expect(parseOrderAnswer(answer)).toEqual(parsed);
  });

  it.each([
    ["cash", "cash", false, true, true],
    ["card", "card", true, true, false],
    ["card", "card", false, false, false],
    ["pay_at_exit", "pay_at_exit", false, false, false],
    ["qr", "qr", false, false, false],
    ["apple_cash", "digital", false, true, true],
  ])(
    "method %s (effective %s, approved %s): paid %s, drawer %s",
    (methodId, effectiveMethod, ok, paid, drawer) => {
      expect(orderCountsAsPaid({ orderId: "o1", paymentSucceeded: ok, effectiveMethod, methodId })).toBe(
        paid,
      );
      expect(cashWasTaken({ effectiveMethod, methodId })).toBe(drawer);
    },
  );

  it.each([
    [new Error("Terminal declined"), "Terminal declined"],
    ["Teya payment failed", "Teya payment failed"],
    [{ message: "" }, "Bilinmeyen hata"],
    [undefined, "Bilinmeyen hata"],
  ])("shows %j as %j", (error, text) => {
    expect(checkoutErrorText(error)).toBe(text);
  });
});
