import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransportForTests } from "../../clients/cloud/backendRequest";
import type { TransportRequest } from "../../clients/cloud/transport";
import { isTourDue, readTour, tourKey } from "./onboarding";
import { OnboardingWizard } from "./OnboardingWizard";
import { PanelHelpStrip } from "./PanelHelpStrip";
import { SupportDialog } from "./SupportDialog";
import { contactBody, replyAddress, supportMailto, supportRefusal } from "./supportRequest";

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  setTransportForTests(null);
  vi.useRealTimers();
});

describe("help strip", () => {
  it("shows the screen's line; its help button and More open the tips, whose close button hides them", () => {
    const { container } = render(<PanelHelpStrip screenId="head-office" />);
    expect(container.innerHTML).toBe("");
    render(<PanelHelpStrip screenId="kitchen" />);
    expect(
      screen.getByText(
        "Incoming orders for the kitchen, newest first, each with the time since it was placed.",
      ),
    ).toBeTruthy();
    const tips = () => screen.queryAllByRole("listitem").map((li) => li.textContent);
    const help = screen.getByRole("button", { name: "Help" });
    expect(help.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(help);
    expect(tips()).toEqual([
      "Start preparing an order, mark it ready, then served",
      "Cards are coloured by status: pending, preparing, ready",
      "Close the kitchen to stop new orders",
    ]);
    expect(help.getAttribute("aria-expanded")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Close tips" }));
    expect(tips()).toEqual([]);
    fireEvent.click(screen.getByText("More"));
    expect(tips()).toHaveLength(3);
    fireEvent.click(screen.getByText("Hide"));
    expect(tips()).toEqual([]);
  });
});

describe("setup tour", () => {
  const tick = (id: string) =>
    fireEvent.click(document.querySelector(`[data-step="${id}"] input[type=checkbox]`) as HTMLInputElement);

  it("four required ticks enable Finish setup without closing; six close it at once", () => {
    const onClose = vi.fn();
    render(<OnboardingWizard tenantId="t1" open onClose={onClose} navigate={() => {}} />);
    const finish = () => screen.getByText("Finish setup") as HTMLButtonElement;
    expect(finish().disabled).toBe(true);
    expect(screen.getByText("Tick all required steps to finish.")).toBeTruthy();
    for (const id of ["menu", "settings", "website", "smtp"]) tick(id);
    expect(finish().disabled).toBe(false);
    expect(screen.getByText("4 / 6 steps")).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    expect(isTourDue("t1")).toBe(false);
    tick("pos");
    tick("tables");
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(readTour("t1").finishedAt).toBeTruthy();
  });

  it("Remind me in 4 hours keeps it from being due for four hours, then it is due again", () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(Date.parse("2026-12-16T09:00:00Z"));
    expect(isTourDue("t2")).toBe(true);
    expect(isTourDue(null)).toBe(false);
    const onClose = vi.fn();
    render(<OnboardingWizard tenantId="t2" open onClose={onClose} navigate={() => {}} />);
    fireEvent.click(screen.getByText("Remind me in 4 hours"));
    expect(onClose).toHaveBeenCalled();
    vi.setSystemTime(Date.parse("2026-12-16T12:59:00Z"));
    expect(isTourDue("t2")).toBe(false);
    vi.setSystemTime(Date.parse("2026-12-16T13:01:00Z"));
    expect(isTourDue("t2")).toBe(true);
  });

  it("Go to panel shrinks the tour and opens the step's screen", () => {
    const navigate = vi.fn();
    render(<OnboardingWizard tenantId="t3" open onClose={() => {}} navigate={navigate} />);
    fireEvent.click(document.querySelector('[data-step="smtp"] .cvl-tour-go') as HTMLElement);
    expect(navigate).toHaveBeenCalledWith("settings");
    expect(document.querySelector(".cvl-tour-compact")).toBeTruthy();
    expect(document.querySelector(".cvl-tour-desc")).toBeNull();
  });

  it("an unreadable state reads as nothing done", () => {
    localStorage.setItem(tourKey("t4"), "{not json");
    expect(readTour("t4")).toEqual({ completed: [] });
  });
});

describe("support request", () => {
  it.each([
    ["   ", "ana@demo.test", "support.messageRequired"],
    ["Printer down", "ana.demo.test", "support.emailInvalid"],
    ["Printer down", "  ", "support.emailInvalid"],
    ["Printer down", " ana@demo.test ", null],
  ])("message %j, reply %j → %s", (message, reply, refusal) => {
    expect(supportRefusal(message, reply)).toBe(refusal);
  });

  it("the contact body carries the six footer lines", () => {
    const body = contactBody("billing", "  Invoice missing ", "ana@demo.test", {
      appVersion: "2.0.1",
      platform: "Linux x86_64",
    });
    expect(body).toEqual({
      name: "Staff",
      email: "ana@demo.test",
      phone: "",
      subject: "desktop-support:billing",
      message:
        "Invoice missing\n---\nSource: desktop-app\nApp version: 2.0.1\nTenant ID: -\nStaff role: -\nPlatform: Linux x86_64",
    });
  });

  it("the direct e-mail encodes subject and body, a name with & included", () => {
    const link = supportMailto("help@corvella.app", {
      staffName: "Ana & Bo",
      staffRole: "Manager",
      restaurantName: "Demo",
      tenantId: "t1",
      appVersion: "2.0.1",
    });
    const url = new URL(link);
    expect(url.protocol).toBe("mailto:");
    expect(url.searchParams.get("subject")).toBe("[Corvella] Desktop support");
    expect(url.searchParams.get("body")).toBe(
      "Restaurant: Demo\nStaff: Ana & Bo (Manager)\nTenant: t1\nApp: Corvella Desktop 2.0.1\n\n",
    );
  });

  it.each([
    ["", "ana@demo.test", "ana@demo.test"],
    ["  ", " ana@demo.test ", "ana@demo.test"],
    [" bo@demo.test ", "ana@demo.test", "bo@demo.test"],
    ["", undefined, ""],
  ])("reply field %j with staff e-mail %j replies to %j", (entered, staffEmail, address) => {
    expect(replyAddress(entered, staffEmail)).toBe(address);
  });

  it("a cleared reply field sends to the staff member's own address", async () => {
    const requests: TransportRequest[] = [];
    setTransportForTests(async (request) => {
      requests.push(request);
      return { status: 200, statusText: "", text: "" };
    });
    const onSuccess = vi.fn();
    render(
      <SupportDialog
        open
        onClose={() => {}}
        staffName="Ana"
        staffEmail="ana@demo.test"
        onSuccess={onSuccess}
        onError={() => {}}
      />,
    );
    fireEvent.change(document.querySelector("input[name=reply]")!, { target: { value: "" } });
    fireEvent.change(document.querySelector("textarea[name=message]")!, {
      target: { value: "Drawer stuck" },
    });
    fireEvent.click(screen.getByText("Send support request"));
    await waitFor(() => expect(onSuccess).toHaveBeenCalled());
    expect(screen.queryByText("Please enter a valid reply email.")).toBeNull();
    expect((requests[0].body as { email: string }).email).toBe("ana@demo.test");
  });

  it("refuses a reply address without @ before sending, then sends without authorisation", async () => {
    localStorage.setItem("cvl.station.admin.auth_token", "tok");
    const requests: TransportRequest[] = [];
    setTransportForTests(async (request) => {
      requests.push(request);
      return { status: 200, statusText: "", text: "" };
    });
    const onSuccess = vi.fn();
    const onClose = vi.fn();
    render(
      <SupportDialog
        open
        onClose={onClose}
        staffName="Ana"
        staffEmail="ana"
        staffRole="Manager"
        tenantId="t1"
        onSuccess={onSuccess}
        onError={() => {}}
      />,
    );
    fireEvent.change(document.querySelector("textarea[name=message]")!, { target: { value: "Till frozen" } });
    fireEvent.click(screen.getByText("Send support request"));
    expect(screen.getByText("Please enter a valid reply email.")).toBeTruthy();
    expect(requests).toEqual([]);
    fireEvent.change(document.querySelector("input[name=reply]")!, { target: { value: "ana@demo.test" } });
    fireEvent.click(screen.getByText("Send support request"));
    await waitFor(() =>
      expect(onSuccess).toHaveBeenCalledWith("Support request sent. We will reply by email."),
    );
    expect(requests[0].url).toMatch(/\/orchestrator\/contact$/);
    expect(requests[0].headers.Authorization).toBeUndefined();
    expect(onClose).toHaveBeenCalled();
  });
});
