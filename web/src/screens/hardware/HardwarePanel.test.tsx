import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransportForTests } from "../../clients/cloud/backendRequest";
import { resetPollingCacheForTests } from "../../clients/cloud/pollingCache";
import { StaffContext, type StaffContextValue } from "../../services/staff/staffContext";
import { CASH_DRAWER_HISTORY_KEY, type DrawerEvent } from "./cashDrawer";
import { HardwareStatusPanel, type HardwareTab } from "./HardwarePanel";

// A station host that records its commands; each answer can be held back.
interface Call {
  name: string;
  args: Record<string, unknown>;
}
let calls: Call[];
let answers: Record<string, (args: Record<string, unknown>) => Promise<unknown>>;
let healthRequests: number;

const device = (over: Record<string, unknown> = {}) => ({
  connected: false,
  name: "Printer",
  driver: null,
  connection: null,
  status: "disconnected",
  ...over,
});

function installHost() {
  window.__CVL_HOST__ = {
    invoke: (name: string, args: Record<string, unknown> = {}) => {
      calls.push({ name, args });
      const answer = answers[name];
      return answer ? answer(args) : Promise.reject("command " + name + " not found");
    },
  };
}

const named = (name: string) => calls.filter((c) => c.name === name);
const click = (name: string | RegExp) => fireEvent.click(screen.getByRole("button", { name }));
const settle = () => act(async () => {});
const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

function open(tab: HardwareTab = "status", staffName = "Ayla") {
  const staff = { currentStaff: { name: staffName } } as unknown as StaffContextValue;
  return render(
    <StaffContext.Provider value={staff}>
      <HardwareStatusPanel initialTab={tab} />
    </StaffContext.Provider>,
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  resetPollingCacheForTests();
  calls = [];
  healthRequests = 0;
  answers = {
    check_hardware_status: async () => ({ printer: device(), cash_drawer: device({ name: "Cash Drawer" }) }),
    get_sync_queue_status: async () => ({ pending: 0, total: 0, failed: 0, synced: 0 }),
    list_pending_print_jobs: async () => [],
    open_cash_drawer: async () => null,
    print_test_page: async () => null,
  };
  setTransportForTests(async () => {
    healthRequests += 1;
    return { status: 200, statusText: "OK", text: '{"status":"ok"}' };
  });
  installHost();
});

afterEach(() => {
  cleanup();
  resetPollingCacheForTests();
  setTransportForTests(null);
  delete window.__CVL_HOST__;
  Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
  vi.useRealTimers();
});

describe("status tab", () => {
  it("shows the default printer card until the host answers, and runs one check at a time", async () => {
    let release: (status: unknown) => void = () => {};
    answers.check_hardware_status = () => new Promise((resolve) => (release = resolve));
    open();
    await settle();
    expect(screen.getByRole("heading", { name: "Receipt printer" })).toBeTruthy();
    expect(screen.getAllByText("disconnected").length).toBeGreaterThan(0);
    expect(named("check_hardware_status")).toEqual([
      { name: "check_hardware_status", args: { full: false } },
    ]);

    // The opening check is still running: a Refresh now is dropped.
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await settle();
    expect(named("check_hardware_status")).toHaveLength(1);

    await act(async () =>
      release({
        printer: device({ connected: true, name: "EPSON TM-T20", connection: "usb", status: "ready" }),
        cash_drawer: device(),
      }),
    );
    expect(screen.getByText("connected · usb")).toBeTruthy();
    click("Refresh");
    await settle();
    expect(named("check_hardware_status")[1].args).toEqual({ full: true });
  });

  it("shows a failure for 4 s, and a test page goes to the receipt port and checks again", async () => {
    answers.check_hardware_status = () => Promise.reject("scan failed");
    open();
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("The hardware check failed.");
    await advance(3999);
    expect(screen.queryByRole("alert")).not.toBeNull();
    await advance(1);
    expect(screen.queryByRole("alert")).toBeNull();

    localStorage.setItem("print_settings", JSON.stringify({ receiptPrinterPort: "COM4" }));
    answers.check_hardware_status = async () => ({ printer: device(), cash_drawer: device() });
    click("Print test page");
    await settle();
    expect(named("print_test_page")).toEqual([{ name: "print_test_page", args: { printerPort: "COM4" } }]);
    expect(screen.getByRole("status").textContent).toBe("Test page sent to COM4");
    expect(named("check_hardware_status").at(-1)?.args).toEqual({ full: false });
  });

  it("takes a health snapshot every 60 s while the page is visible, none while hidden", async () => {
    open();
    await settle();
    expect(healthRequests).toBe(1);
    // Two spaces before the round trip, kept on screen.
    expect(document.querySelector(".cvl-hw-health-value")?.textContent).toBe("Connected  0 ms");
    await advance(60_000);
    expect(healthRequests).toBe(2);

    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    await advance(180_000);
    expect(healthRequests).toBe(2);
    expect(named("get_sync_queue_status")).toHaveLength(2);
  });

  it("outside the desktop host says so instead of checking", async () => {
    delete window.__CVL_HOST__;
    open();
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("This works only in the Corvella desktop app.");
  });
});

function history(): DrawerEvent[] {
  return JSON.parse(localStorage.getItem(CASH_DRAWER_HISTORY_KEY) ?? "[]") as DrawerEvent[];
}

describe("cash-drawer tab", () => {
  it("refuses a network receipt port without calling the host", async () => {
    localStorage.setItem("print_settings", JSON.stringify({ receiptPrinterPort: "192.168.1.50:9100" }));
    open("cash-drawer");
    await settle();
    expect(screen.getByText("Receipt port: 192.168.1.50:9100")).toBeTruthy();
    click("Open drawer");
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(
      "Cash drawer must use USB/COM receipt printer (RJ11), not ethernet IP.",
    );
    expect(named("open_cash_drawer")).toEqual([]);
    expect(history()).toEqual([]);
  });

  it("opens by hand with a reason through the receipt port, then marks it closed", async () => {
    localStorage.setItem("print_settings", JSON.stringify({ receiptPrinter: " COM3 " }));
    open("cash-drawer");
    await settle();
    expect(screen.getByText("Not detected")).toBeTruthy();
    click("Manual open");
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "Change for a £50 note" } });
    fireEvent.click(screen.getAllByRole("button", { name: "Open drawer" })[1]);
    await settle();
    expect(named("open_cash_drawer")).toEqual([{ name: "open_cash_drawer", args: { printerPort: "COM3" } }]);
    expect(screen.getByRole("status").textContent).toBe("Cash drawer opened (COM3)");
    expect(screen.getByText("Ready")).toBeTruthy();
    expect(history()[0]).toMatchObject({
      type: "manual_open",
      reason: "Change for a £50 note",
      staff: "Ayla",
    });

    click("Mark closed");
    expect(history().map((e) => e.type)).toEqual(["close", "manual_open"]);
    expect(screen.queryByRole("button", { name: "Mark closed" })).toBeNull();
  });

  it("polls the drawer every 10 s and passes the host's failure text on", async () => {
    answers.check_hardware_status = async () => ({
      printer: device({ connected: true }),
      cash_drawer: device(),
    });
    answers.open_cash_drawer = () => Promise.reject("No receipt printer found for the cash drawer");
    open("cash-drawer");
    await settle();
    expect(screen.getByText("Ready")).toBeTruthy();
    expect(named("check_hardware_status")[0].args).toEqual({});
    await advance(10_000);
    expect(named("check_hardware_status")).toHaveLength(2);
    click("Open drawer");
    await settle();
    expect(named("open_cash_drawer")[0].args).toEqual({});
    expect(screen.getByRole("alert").textContent).toBe("No receipt printer found for the cash drawer");
  });

  it("keeps the 50 newest entries and shows 15", async () => {
    const old: DrawerEvent[] = Array.from({ length: 50 }, (_, i) => ({
      id: String(1000 - i),
      timestamp: new Date(Date.UTC(2026, 0, 1, 12, 0, 0) - i * 60_000).toISOString(),
      type: "open",
      reason: "",
      staff: "Old " + i,
    }));
    localStorage.setItem(CASH_DRAWER_HISTORY_KEY, JSON.stringify(old));
    open("cash-drawer", "");
    await settle();
    click("Open drawer");
    await settle();
    const kept = history();
    expect(kept).toHaveLength(50);
    expect(kept[0]).toMatchObject({ type: "open", staff: "Staff" });
    expect(kept[1].staff).toBe("Old 0");
    expect(kept.at(-1)?.staff).toBe("Old 48");
    expect(document.querySelectorAll(".cvl-hw-history tr")).toHaveLength(15);
  });
});
