import { cleanup, render, screen } from "@testing-library/react";
import { Suspense } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { lazyScreen, pickScreenExport } from "./lazyScreen";
import { screenAfterSignIn, type SignInScreenInput } from "./screenAfterSignIn";
import { PRELOAD_LISTS, preloadListFor, schedulePreload } from "./screenRegistry";

function Named() {
  return null;
}
function Default() {
  return null;
}
function First() {
  return null;
}
const lowercase = () => null;

describe("pickScreenExport", () => {
  it.each<[string, Record<string, unknown>, string | undefined, unknown]>([
    ["the named export first", { Named, default: Default }, "Named", Named],
    ["default when the name is missing", { default: Default }, "Named", Default],
    ["first capitalised function", { helper: lowercase, Other: "text", First }, undefined, First],
    ["nothing usable", { helper: lowercase, Value: 3 }, "Missing", null],
  ])("%s", (_, mod, name, expected) => {
    expect(pickScreenExport(mod, name)).toBe(expected);
  });
});

describe("lazyScreen", () => {
  afterEach(cleanup);

  it.each([
    ["Missing", "Panel failed to load (Missing). Reload the app."],
    [undefined, "Panel failed to load. Reload the app."],
  ])("shows the failure text for a module without a screen (export %s)", async (name, text) => {
    const Screen = lazyScreen(async () => ({ helper: lowercase }), name);
    render(
      <Suspense fallback="loading">
        <Screen />
      </Suspense>,
    );
    expect((await screen.findByRole("alert")).textContent).toBe(text);
  });
});

describe("preloading", () => {
  afterEach(() => vi.useRealTimers());

  it("starts the i-th module after 80 + 120 × i ms and ignores failures", async () => {
    vi.useFakeTimers();
    const started: [string, number][] = [];
    const t0 = Date.now();
    schedulePreload(preloadListFor("kitchen"), async (id) => {
      started.push([id, Date.now() - t0]);
      throw new Error("offline");
    });
    await vi.advanceTimersByTimeAsync(1000);
    expect(started).toEqual([
      ["kitchen", 80],
      ["sign-in", 200],
    ]);
  });

  it("uses the admin list for any other mode", () => {
    expect(preloadListFor("something")).toBe(PRELOAD_LISTS.admin);
    expect(PRELOAD_LISTS.admin).toHaveLength(14);
  });
});

describe("screenAfterSignIn", () => {
  const base: SignInScreenInput = {
    role: "Cashier",
    entry: "admin",
    current: "pos",
    available: ["pos", "tables", "all-orders"],
    accessGranted: () => true,
  };
  it.each<[string, Partial<SignInScreenInput>, string]>([
    ["customer display role", { role: "CustomerDisplay" }, "customer-display"],
    ["kiosk role", { role: "Kiosk" }, "kiosk"],
    ["kiosk entry", { entry: "kiosk" }, "kiosk"],
    ["waiter on a tablet", { role: "Waiter", entry: "tablet" }, "mobile-order"],
    ["keeps an available current screen", { current: "tables" }, "tables"],
    [
      "a chef gets the first available screen the shell grants",
      { role: "Chef", available: ["all-orders", "kitchen"], accessGranted: (id) => id === "kitchen" },
      "kitchen",
    ],
    [
      "an available current screen the shell refuses is left",
      { current: "all-orders", accessGranted: (id) => id !== "all-orders" },
      "pos",
    ],
    ["nothing granted keeps the current screen", { current: "tables", accessGranted: () => false }, "tables"],
    ["a manager keeps a granted screen", { role: "Manager", current: "staff" }, "staff"],
    [
      "a manager goes to pos otherwise",
      { role: "Manager", current: "staff", accessGranted: () => false },
      "pos",
    ],
  ])("%s", (_, overrides, expected) => {
    expect(screenAfterSignIn({ ...base, ...overrides })).toBe(expected);
  });
});
