// The integrations tab against the stand-in's demo restaurant.
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { startStandin, type RunningStandin } from "../../../tests/standin";
import type { TenantContextValue } from "../../services/tenant/tenantContext";

let standin: RunningStandin;
let tenantId = "";
let Tab: typeof import("./IntegrationsTab").IntegrationsTab;
let Tenant: typeof import("../../services/tenant/tenantContext").TenantContext;

beforeAll(async () => {
  standin = await startStandin();
  vi.stubGlobal("__CVL_BUILD_SETTINGS__", { BACKEND_URL: standin.url + "/api" });
  const { backendRequest, tokenManager } = await import("../../clients/cloud/backendRequest");
  const session = await backendRequest<{ token: string; tenantId: string }>("/auth/staff-login", {
    method: "POST",
    body: { email: "manager@demo.test", password: "demo-manager" },
  });
  tokenManager.setToken(session.token);
  tokenManager.setTenantId(session.tenantId);
  tenantId = session.tenantId;
  // The modules read the stand-in's address when first loaded.
  Tab = (await import("./IntegrationsTab")).IntegrationsTab;
  Tenant = (await import("../../services/tenant/tenantContext")).TenantContext;
}, 30000);
afterAll(async () => {
  vi.unstubAllGlobals();
  await standin?.stop();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

interface Call {
  method: string;
  path: string;
  body: unknown;
}

async function callsSince(count: number): Promise<Call[]> {
  const all = (await (await fetch(standin.url + "/__standin/integration-calls")).json()) as Call[];
  return all.slice(count);
}

async function showTab() {
  render(
    <Tenant.Provider value={{ tenantId } as TenantContextValue}>
      <Tab />
    </Tenant.Provider>,
  );
  // Generous waits: the stand-in shares the machine with the rest of the suite.
  await screen.findByText("Save integrations", {}, { timeout: 10000 });
  const card = (key: string) => document.querySelector(`[data-platform="${key}"]`) as HTMLElement;
  const message = () => screen.findByRole("status", {}, { timeout: 10000 });
  return { uber: card("uberEats"), card, message };
}

describe("the integrations tab", { timeout: 15000 }, () => {
  it("shows the demo's settings: Deliveroo ready, the public webhook addresses, secrets masked", async () => {
    const { uber, card } = await showTab();
    expect(within(card("deliveroo")).getByText("Ready")).toBeTruthy();
    expect(within(uber).getByText("Needs setup")).toBeTruthy();
    expect(within(uber).getByText("https://api.corvella.app/api/webhooks/uber-eats")).toBeTruthy();
    expect(within(card("justEat")).getByText(/\/just-eat\/3f6c1a52-[^/]+\/failed-backup$/)).toBeTruthy();
    const secret = within(uber).getByLabelText("Client Secret") as HTMLInputElement;
    expect([secret.type, secret.value]).toEqual(["password", "****9f3e"]);
    // Platform actions wait for the platform to be switched on.
    expect((within(uber).getByText("Push menu to Uber") as HTMLButtonElement).disabled).toBe(true);
  });

  it("saves before pushing the menu, so a newly typed store id is used, and refuses a second action meanwhile", async () => {
    const { uber, message } = await showTab();
    fireEvent.click(within(uber).getByLabelText("Enabled"));
    fireEvent.change(within(uber).getByLabelText("Store ID"), { target: { value: "store-typed-1" } });
    const before = (await callsSince(0)).length;
    fireEvent.click(within(uber).getByText("Push menu to Uber"));
    expect(within(uber).getByText("...")).toBeTruthy();
    fireEvent.click(within(uber).getByText("Pull menu from Uber"));
    expect((await message()).textContent).toBe("Uber menu uploaded to store store-typed-1");
    const calls = await callsSince(before);
    expect(calls.map((c) => c.method + " " + c.path)).toEqual([
      "PUT /api/integrations",
      "POST /api/integrations/uber-eats/menu/sync",
    ]);
    // The masked secrets went back as answered; the stand-in kept the stored ones.
    expect(calls[0].body).toMatchObject({
      uberEats: { enabled: true, storeId: "store-typed-1", apiKey: "****abcd" },
    });
  });

  it("starts Uber OAuth without the masked client id and opens the cloud's address", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const { uber, message } = await showTab();
    fireEvent.click(within(uber).getByText("Connect Uber (OAuth)"));
    expect((await message()).textContent).toBe(
      "Uber OAuth opened in browser. After approve, press Activate. (sandbox, …abcd)",
    );
    const requests = (await (await fetch(standin.url + "/__standin/requests")).json()) as {
      path: string;
      query: string;
    }[];
    const start = requests.filter((r) => r.path.endsWith("/uber-eats/oauth/start")).pop()!;
    expect(start.query).toBe("?tenantId=" + tenantId);
    expect(open).toHaveBeenCalledWith(
      expect.stringMatching(
        /^https:\/\/auth\.uber\.example\/oauth\/v2\/authorize\?client_id=uber-client-demo-abcd&/,
      ),
      "_blank",
      "noopener,noreferrer",
    );
  });

  it("lists the validation checks one a line, and asks before the deprovision cycle", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    const { uber, message } = await showTab();
    fireEvent.click(within(uber).getByText("Run Uber validation"));
    expect((await message()).textContent).toBe(
      [
        "Uber capability checks finished",
        "✓ store — Store found",
        "✓ menu",
        "✗ ready — No open Uber order to mark ready",
      ].join("\n"),
    );
    const before = (await callsSince(0)).length;
    fireEvent.click(within(uber).getByText("Uber deprovision cycle"));
    expect(confirm).toHaveBeenCalledOnce();
    expect(await callsSince(before)).toEqual([]);
  });

  it("reports a failed test connection with the cloud's message, without saving first", async () => {
    const { card, message } = await showTab();
    const justEat = card("justEat");
    fireEvent.click(within(justEat).getByLabelText("Enabled"));
    const before = (await callsSince(0)).length;
    fireEvent.click(within(justEat).getByText("Test connection"));
    const line = await message();
    await waitFor(() => expect(line.textContent).toBe("Just Eat is not set up"), { timeout: 10000 });
    expect(line.className).toContain("cvl-int-bad");
    expect((await callsSince(before)).map((c) => c.path)).toEqual(["/api/integrations/just_eat/test"]);
  });
});
