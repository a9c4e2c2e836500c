// @vitest-environment node
import { describe, expect, it } from "vitest";
import { elapsedSince, isRemoval, normaliseLanOrder, sampleItemName, ticketNumber } from "./kitchenRules";

const NOW = new Date("2026-01-15T12:00:00Z");
const ago = (ms: number) => new Date(NOW.getTime() - ms).toISOString();

describe("elapsedSince", () => {
  it.each([
    [undefined, { kind: "unknown" }],
    ["yesterday-ish", { kind: "invalid" }],
    [ago(30000), { kind: "justNow" }],
    [ago(-60000), { kind: "justNow" }],
    [ago(5 * 60000), { kind: "minutes", m: 5 }],
    [ago(125 * 60000), { kind: "hoursMinutes", h: 2, m: 5 }],
    [ago(180 * 60000), { kind: "hours", h: 3 }],
    [ago(50 * 3600000), { kind: "days", d: 2 }],
  ])("%s", (createdAt, expected) => {
    expect(elapsedSince(createdAt, NOW)).toEqual(expected);
  });
});

describe("card texts", () => {
  it.each([
    ["1", "Margherita Pizza"],
    ["20", "Red Wine (Glass)"],
    ["prod-007", "Spaghetti Bolognese"],
    ["21", undefined],
    ["prod-7", undefined],
    ["abc", undefined],
  ])("sample name of %s", (id, name) => {
    expect(sampleItemName(id)).toBe(name);
  });

  it.each([
    [{ id: "0f8fad5b-d9cb-469f-a165-70867728950e", order_number: "A12" }, "A12"],
    [{ id: "0f8fad5b-d9cb-469f-a165-70867728950e" }, "#7728950e"],
    [{ id: 42 }, "#42"],
  ])("ticket number of %j", (o, text) => {
    expect(ticketNumber(o)).toBe(text);
  });

  it.each([
    ["Remove: Onion", true],
    ["ÇIKAR: soğan", true],
    ["Extra cheese", false],
  ])("%s is a removal: %s", (text, removal) => {
    expect(isRemoval(text)).toBe(removal);
  });
});

describe("normaliseLanOrder", () => {
  it("fills the names, status, source and notes the kitchen relies on", () => {
    const o = normaliseLanOrder(
      { id: 7, status: "PENDING", items: [{ name: "Lasagna" }], customer_notes: "No salt" },
      NOW,
    );
    expect(o).toMatchObject({
      status: "pending",
      source: "pos",
      total: 0,
      notes: "No salt",
      created_at: NOW.toISOString(),
      items: [{ product_name: "Lasagna" }],
    });
  });
});
