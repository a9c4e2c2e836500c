// @vitest-environment node
// The page's folders form layers: a folder may use another, but never the
// other way round, not even round a ring of folders. The lint's
// no-folder-loop rule reports the import that closes a ring; this checks the
// whole tree and the ring finder itself.
import { describe, expect, it } from "vitest";
import { reaches, unitGraph, unitOf } from "../eslint/folderLoops.js";

describe("folder imports", () => {
  it("has no folders that import each other, directly or round a ring", () => {
    const uses = unitGraph(__dirname);
    expect(uses.get("shell")?.size ?? 0).toBeGreaterThan(3);
    const loops: string[] = [];
    for (const [a, targets] of uses)
      for (const b of targets) if (reaches(uses, b, a)) loops.push(a + " → " + b);
    expect(loops).toEqual([]);
  });

  it.each([
    ["a ring of three", { a: ["b"], b: ["c"], c: ["a"] }, true],
    ["two folders using each other", { a: ["b"], b: ["a"] }, true],
    ["a chain", { a: ["b"], b: ["c"], c: [] }, false],
    ["a diamond", { a: ["b", "c"], b: ["d"], c: ["d"] }, false],
  ])("finds the way back from a's target to a: %s", (_, edges, loops) => {
    const uses = new Map(Object.entries(edges).map(([k, v]) => [k, new Set(v)]));
    expect(reaches(uses, [...uses.get("a")!][0], "a")).toBe(loops);
  });

  it.each([
    ["services/orders/createOrder.ts", "services/orders"],
    ["services/service-day", "services/service-day"],
    ["screens/growth/website/SiteEditorPanel.tsx", "screens/growth"],
    ["clients/host/bridge.ts", "clients/host"],
    ["ui/osk/OnScreenKeyboardHost.tsx", "ui"],
    ["lib/dates/dateRange.ts", "lib"],
    ["main.tsx", null],
  ])("counts %s in %s", (path, unit) => {
    expect(unitOf(__dirname, __dirname + "/" + path)).toBe(unit);
  });
});
