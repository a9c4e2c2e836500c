// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  boardPages,
  boardColumns,
  buildBoard,
  sourceLabel,
  toBoardOrder,
  toBoardPhase,
  type BoardOrder,
} from "./boardRules";

const NOW = new Date("2026-01-15T12:00:00Z");
const minutesAgo = (m: number) => new Date(NOW.getTime() - m * 60000).toISOString();
const order = (id: string, status: string, extra: Record<string, unknown> = {}): BoardOrder =>
  toBoardOrder({ id, status, created_at: minutesAgo(30), ...extra }, NOW);
const noClock = { signalled: new Map<string, number>(), firstSeen: new Map<string, number>() };

describe("toBoardPhase and sourceLabel", () => {
  it.each([
    ["Served", "completed"],
    ["delivered", "completed"],
    ["READY", "ready"],
    ["confirmed", "preparing"],
    [undefined, "pending"],
    ["on_hold", "pending"],
  ])("%s → %s", (status, phase) => {
    expect(toBoardPhase(status)).toBe(phase);
  });

  it.each([
    [{ source: "waiter" }, { key: "staff" }],
    [{ source: "online" }, { key: "website" }],
    [{ source: "uber_eats" }, { text: "Uber Eats" }],
    [{ source: "phone_order" }, { text: "Phone order" }],
    [{ source: "", order_type: "dine_in", table_number: 4 }, { key: "staff" }],
    [{ source: "", order_type: "dine_in", table_number: 0 }, null],
    [{ source: "", order_type: "takeaway" }, { key: "takeaway" }],
  ])("%j → %j", (o, label) => {
    expect(sourceLabel({ table_number: 0, order_type: "", ...o })).toEqual(label);
  });
});

describe("buildBoard", () => {
  it("takes each id once, lets a hub status win, and drops finished orders the cloud still lists", () => {
    const board = buildBoard(
      {
        cloud: [order("a", "pending"), order("b", "pending")],
        hub: [order("a", "ready"), order("c", "preparing")],
        lan: [order("d", "pending")],
        overrides: new Map([["b", "completed" as const]]),
      },
      { now: NOW },
    );
    expect(board.map((o) => [o.id, o.status])).toEqual([
      ["a", "pending"],
      ["c", "preparing"],
      ["d", "pending"],
    ]);
  });

  it("hides cloud orders of an earlier business day when the daily reset is on", () => {
    const board = buildBoard(
      {
        cloud: [order("old", "pending", { created_at: "2026-01-15T01:30:00Z" })],
        hub: [],
        lan: [],
        overrides: new Map(),
      },
      { dailyReset: { enabled: true, resetTime: "02:00" }, timezone: "Europe/London", now: NOW },
    );
    expect(board).toEqual([]);
  });
});

describe("boardColumns", () => {
  it.each([
    ["updated 19 minutes ago", { updated_at: minutesAgo(19) }, noClock, true],
    ["updated 21 minutes ago", { updated_at: minutesAgo(21) }, noClock, false],
    // A mapped cloud order carries its creation time as updated_at: the first build that saw it ready counts.
    [
      "cloud order placed 40 minutes ago, first seen ready 5 minutes ago",
      { created_at: minutesAgo(40), updated_at: minutesAgo(40) },
      { signalled: new Map(), firstSeen: new Map([["r", NOW.getTime() - 5 * 60000]]) },
      true,
    ],
    [
      "ready signal from the hub 2 minutes ago",
      { created_at: minutesAgo(60), updated_at: minutesAgo(60) },
      { signalled: new Map([["r", NOW.getTime() - 2 * 60000]]), firstSeen: new Map() },
      true,
    ],
  ])("ready order %s", (_name, times, clock, shown) => {
    const { ready } = boardColumns([order("r", "ready", times)], clock, NOW);
    expect(ready.length === 1).toBe(shown);
  });

  it("puts pending and preparing in the preparing column", () => {
    const { preparing, ready } = boardColumns([order("p", "pending"), order("q", "preparing")], noClock, NOW);
    expect([preparing.length, ready.length]).toEqual([2, 0]);
  });
});

describe("boardPages", () => {
  // Rows of two cards, 100 px high with 10 px between rows.
  const rows = (heights: number[]) => {
    const boxes: { top: number; bottom: number }[] = [];
    let top = 0;
    for (const h of heights) {
      boxes.push({ top, bottom: top + h }, { top, bottom: top + h - 20 });
      top += h + 10;
    }
    return boxes;
  };
  it.each<[string, { top: number; bottom: number }[], number, number[], number[]]>([
    ["nothing", [], 400, [0], []],
    ["three rows in a list of 400", rows([100, 100, 100]), 400, [0], [0, 0, 0, 0, 0, 0]],
    [
      "five rows: the fourth begins the second page",
      rows([100, 100, 100, 100, 100]),
      340,
      [0, 330],
      [0, 0, 0, 0, 0, 0, 1, 1, 1, 1],
    ],
    [
      "a row taller than the list has a page of its own",
      rows([100, 500, 100]),
      400,
      [0, 110, 620],
      [0, 0, 1, 1, 2, 2],
    ],
    ["a list not laid out yet", rows([100, 100]), 0, [0], [0, 0, 0, 0]],
  ])("%s", (_name, boxes, height, starts, pageOf) => {
    expect(boardPages(boxes, height)).toEqual({ starts, pageOf });
  });
});
