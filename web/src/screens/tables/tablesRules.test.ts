// @vitest-environment node
// The tables screen's rules on London time: the split bill over several
// orders, the receipt's payment line, new reservations and the order lines.
process.env.TZ = "Europe/London";
import { describe, expect, it } from "vitest";
import { mapCloudOrder, type AppOrder } from "../../services/orders/mapCloudOrder";
import type { FinishedLine } from "../../ui/customization";
import {
  addCustomisedLine,
  addPlainLine,
  lineProductId,
  opensDrawer,
  orderToExtend,
  replaceItemsBody,
  reservationPayload,
  reservationProblem,
  settlementReceipt,
  shareLegs,
  type ReservationForm,
} from "./tablesRules";

const order = (fields: Record<string, unknown>): AppOrder => mapCloudOrder({ items: [], ...fields });

describe("a split bill over several orders", () => {
  it.each([
    [
      "£20 and £10 paid cash 10 / card 20",
      [20, 10],
      [
        { method: "cash", amount: 10 },
        { method: "card", amount: 20 },
      ],
      [
        [
          { method: "cash", amount: 10 },
          { method: "card", amount: 10 },
        ],
        [{ method: "card", amount: 10 }],
      ],
    ],
    [
      "£12.34 and £7.66 in one card leg",
      [12.34, 7.66],
      [{ method: "card", amount: 20 }],
      [[{ method: "card", amount: 12.34 }], [{ method: "card", amount: 7.66 }]],
    ],
    [
      "one order keeps the whole split",
      [30],
      [
        { method: "cash", amount: 10 },
        { method: "card", amount: 20 },
      ],
      [
        [
          { method: "cash", amount: 10 },
          { method: "card", amount: 20 },
        ],
      ],
    ],
  ] as const)("%s", (_, totals, legs, shared) => {
    const result = shareLegs(totals, legs);
    expect(result).toEqual(shared);
    result.forEach((own, i) => expect(own.reduce((s, l) => s + l.amount, 0)).toBeCloseTo(totals[i], 2));
  });

  it("prints each order's own legs, the people and the share of each", () => {
    const bill = order({ id: "o1", total: 30, tableNumber: 3 });
    const settlement = {
      method: "mixed" as const,
      legs: [
        { method: "cash" as const, amount: 10 },
        { method: "card" as const, amount: 20 },
      ],
    };
    const receipt = settlementReceipt(bill, settlement, settlement.legs, new Date("2026-12-16T20:00:00Z"));
    expect(receipt).toMatchObject({
      payment_method: "cash £10.00 / card £20.00",
      split_bill: true,
      number_of_people: 2,
      per_person_amount: 15,
      template: "POS",
      order_type: "dine_in",
    });
    expect(Object.keys(receipt)).toHaveLength(19);
    expect(settlementReceipt(bill, { method: "card", legs: null }, null, new Date())).toMatchObject({
      payment_method: "card",
      split_bill: false,
      number_of_people: 1,
      per_person_amount: 30,
    });
  });

  it.each([
    [{ method: "cash", legs: null }, null, true],
    [{ method: "card", legs: null }, null, false],
    [{ method: "mixed", legs: [] }, [{ method: "cash", amount: 5 }], true],
    [{ method: "card", legs: [] }, [{ method: "card", amount: 5 }], false],
  ] as const)("the drawer for %o with own legs %o: %s", (settlement, own, opens) => {
    expect(opensDrawer({ method: settlement.method, legs: settlement.legs ? [] : null }, own)).toBe(opens);
  });
});

describe("a new reservation", () => {
  const form = (dateTime: string, over: Partial<ReservationForm> = {}): ReservationForm => ({
    customerName: " Ava ",
    customerPhone: " 07700 900123 ",
    partySize: "3",
    dateTime,
    deposit: "0",
    ...over,
  });

  it.each([
    ["2026-12-16T23:50", "2026-12-17", "00:00:00"],
    ["2026-07-16T23:55", "2026-07-17", "00:00:00"],
    ["2026-07-17T00:10", "2026-07-17", "00:00:00"],
    ["2026-07-17T19:16", "2026-07-17", "19:30:00"],
    ["2026-07-17T19:44", "2026-07-17", "19:30:00"],
  ])("booked for %s is stored on %s at %s, local time", (dateTime, date, time) => {
    expect(reservationPayload(form(dateTime), 4)).toMatchObject({
      reservation_date: date,
      reservation_time: time,
    });
  });

  it("is confirmed without a deposit and pending with one", () => {
    expect(reservationPayload(form("2026-12-17T19:00"), 4)).toEqual({
      customer_name: "Ava",
      customer_phone: "07700 900123",
      table_number: 4,
      guests: 3,
      party_size: 3,
      reservation_date: "2026-12-17",
      reservation_time: "19:00:00",
      status: "Confirmed",
      deposit_paid: true,
    });
    for (const deposit of ["12.5", "12,50"]) {
      expect(reservationPayload(form("2026-12-17T19:00", { deposit }), 4)).toMatchObject({
        status: "Pending",
        deposit_amount: 12.5,
        deposit_paid: false,
      });
    }
  });

  it.each([
    [null, {}, "noTable"],
    [4, { customerName: " " }, "noName"],
    [4, { customerPhone: "" }, "noPhone"],
    [4, { dateTime: "" }, "noDateTime"],
    [4, { partySize: "0" }, "noGuests"],
    [4, {}, null],
  ] as const)("table %s with %o: %s", (table, over, problem) => {
    expect(reservationProblem(form("2026-12-17T19:00", over), table)).toBe(problem);
  });
});

describe("order lines", () => {
  const finished = (modifications: string[]): FinishedLine => ({
    name: "Margherita",
    product_id: "prd-margherita",
    price: 10.5,
    quantity: 1,
    modifications,
    pizza_ingredients: [],
    customized_inventory_items: [],
    removed_inventory_items: [],
    meal_deal_choices: [],
  });

  it("joins plain products by name and customised ones only with the same modifications", () => {
    let lines = addPlainLine([], { id: "", name: "Skin-on  fries", price: 3.5 });
    lines = addPlainLine(lines, { id: "", name: "Skin-on  fries", price: 3.5 });
    lines = addCustomisedLine(lines, finished(["Add: Extra cheese"]), "prd-margherita");
    lines = addCustomisedLine(lines, finished(["Add: Extra cheese"]), "prd-margherita");
    lines = addCustomisedLine(lines, finished(["Remove: Red onion"]), "prd-margherita");
    expect(lines.map((l) => [l.product_id, l.quantity, l.modifications])).toEqual([
      ["skin-on_fries", 2, []],
      ["prd-margherita", 2, ["Add: Extra cheese"]],
      ["prd-margherita", 1, ["Remove: Red onion"]],
    ]);
    expect(lineProductId({ id: "prd-cola", name: "Cola" })).toBe("prd-cola");
  });

  it("extends the oldest order the kitchen still shows, never a served one", () => {
    const served = order({ id: "a", status: "Served", createdAt: "2026-12-16T18:00:00Z" });
    const pending = order({ id: "b", status: "Pending", createdAt: "2026-12-16T18:30:00Z" });
    const later = order({ id: "c", status: "Preparing", createdAt: "2026-12-16T19:00:00Z" });
    expect(orderToExtend([later, served, pending])?.id).toBe("b");
    expect(orderToExtend([served])).toBeNull();
  });

  it("sends every line of an extended order with the campaign it was priced with", () => {
    const open = order({
      id: "b",
      items: [
        { productId: "prd-margherita", quantity: 1, unitPrice: 9.5, appliedCampaign: "cmp-pizza-week" },
        { productId: "prd-cola", quantity: 1, unitPrice: 1.8, appliedCampaign: null },
      ],
    });
    let lines = addPlainLine([], { id: "prd-margherita", name: "Margherita", price: 9.5 });
    lines = addPlainLine(lines, { id: "prd-fries", name: "Fries", price: 3.5 });
    const body = replaceItemsBody(open, lines, ["cmp-pizza-week", null]);
    expect(body.map((l) => [l.productId, l.unitPrice, l.campaignId])).toEqual([
      ["prd-margherita", 9.5, "cmp-pizza-week"],
      ["prd-cola", 1.8, null],
      ["prd-margherita", 9.5, "cmp-pizza-week"],
      ["prd-fries", 3.5, null],
    ]);
  });
});
