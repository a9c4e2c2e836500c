// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  elapsedSince,
  isRemoval,
  LOCAL_CHANGES_MAX,
  mergeKitchenOrders,
  normaliseLanOrder,
  pruneLocalChanges,
  readLocalChangeRecords,
  sampleItemName,
  ticketNumber,
  type LocalChange,
} from "./kitchenRules";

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

describe("mergeKitchenOrders with the kitchen's own changes", () => {
  const change = (status: string, seen: boolean, extra: Partial<LocalChange> = {}): LocalChange => ({
    status,
    fields: { status },
    extra: {},
    at: NOW.getTime(),
    sent: false,
    seen,
    ...extra,
  });
  const o = (id: string, status: string) => ({ id, status, created_at: ago(60000) });

  it.each([
    [
      "a cancel the cloud has not taken, card already gone",
      [o("a1", "Pending")],
      [],
      change("cancelled", true),
      [],
      [],
    ],
    [
      "a cancel, the order also on the LAN",
      [o("a1", "Pending")],
      [o("a1", "pending")],
      change("cancelled", true),
      [],
      [],
    ],
    ["a cancel the cloud shows", [o("a1", "Cancelled")], [], change("cancelled", true), [], ["a1"]],
    ["a cancel whose order left the cloud's list", [], [], change("cancelled", true), [], ["a1"]],
    [
      "a change to an order the cloud has not listed yet",
      [],
      [o("a1", "pending")],
      change("preparing", false),
      ["a1"],
      [],
    ],
    [
      "preparing while the cloud says pending",
      [o("a1", "Pending")],
      [],
      change("preparing", true),
      ["a1"],
      [],
    ],
  ])("%s", (_name, cloud, lan, held, shown, confirmed) => {
    const result = mergeKitchenOrders({
      cloud,
      loading: false,
      lan,
      localChanges: new Map([["a1", held]]),
      displayed: [],
      now: NOW,
    });
    expect(result.displayed?.map((x) => [x.id, x.status])).toEqual(shown.map((id) => [id, held.status]));
    expect(result.confirmed).toEqual(confirmed);
  });

  it("marks a change seen once the cloud lists its order", () => {
    const result = mergeKitchenOrders({
      cloud: [o("a1", "Pending")],
      loading: false,
      lan: [],
      localChanges: new Map([["a1", change("ready", false)]]),
      displayed: [],
      now: NOW,
    });
    expect(result.seen).toEqual(["a1"]);
  });

  it("keeps the changes bounded: none older than 12 h, the newest 200, nothing malformed", () => {
    const many = new Map<string, LocalChange>();
    for (let i = 0; i < LOCAL_CHANGES_MAX + 5; i++)
      many.set("o" + i, change("ready", true, { at: NOW.getTime() - i }));
    many.set("old", change("ready", true, { at: NOW.getTime() - 13 * 3600 * 1000 }));
    const kept = pruneLocalChanges(many, NOW.getTime());
    expect(kept.size).toBe(LOCAL_CHANGES_MAX);
    expect(kept.has("o0") && !kept.has("o204") && !kept.has("old")).toBe(true);
    const stored = [
      { id: "a1", status: "Cancelled", at: NOW.getTime() },
      "a2",
      { id: "a3", status: "ready" },
    ];
    expect([...readLocalChangeRecords(stored, NOW.getTime()).entries()]).toEqual([
      ["a1", { status: "cancelled", fields: {}, extra: {}, at: NOW.getTime(), sent: false, seen: false }],
    ]);
  });
});
