import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { backendRequest, tokenManager } from "../../clients/cloud/backendRequest";
import { announceAuthChanged } from "../../lib/authEvents";
import { defaultTenant } from "./tenantRecord";
import { TenantProvider } from "./TenantProvider";
import { useTenant } from "./tenantContext";
import { CURRENT_ID_KEY, CURRENT_KEY, KEPT_TENANT_WAIT_MS } from "./tenantSession";

vi.mock("../../clients/cloud/backendRequest", async (original) => ({
  ...(await original<typeof import("../../clients/cloud/backendRequest")>()),
  backendRequest: vi.fn(),
}));

const request = vi.mocked(backendRequest);

function Probe() {
  const tenant = useTenant();
  return <p data-testid="tenant">{tenant.loading ? "loading" : (tenant.currentTenant?.name ?? "none")}</p>;
}

const shown = () => screen.getByTestId("tenant").textContent;
const session = (name: string) => ({ currentTenant: { id: "t-1", name }, availableTenants: ["t-1"] });

/** A session request that answers only when told to (a hanging cloud never does). */
function answerLater() {
  let answer: (value: unknown) => void = () => {};
  request.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
  return (value: unknown) => act(async () => answer(value));
}

const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  tokenManager.setToken("kept-token");
  localStorage.setItem(CURRENT_ID_KEY, "t-1");
  localStorage.setItem(CURRENT_KEY, JSON.stringify(defaultTenant("t-1", "Kept Harbour")));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  request.mockReset();
});

describe("TenantProvider at start with a kept session", () => {
  it("shows the kept tenant once the cloud is slow, and the cloud's answer when it comes", async () => {
    const answer = answerLater();
    render(<TenantProvider children={<Probe />} />);
    await wait(KEPT_TENANT_WAIT_MS - 100);
    expect(shown()).toBe("loading");
    await wait(100);
    expect(shown()).toBe("Kept Harbour");
    await wait(10_000);
    await answer(session("Harbour Kitchen"));
    expect(shown()).toBe("Harbour Kitchen");
  });

  it("goes straight to an answer that comes in time", async () => {
    const answer = answerLater();
    render(<TenantProvider children={<Probe />} />);
    await wait(KEPT_TENANT_WAIT_MS / 2);
    await answer(session("Harbour Kitchen"));
    expect(shown()).toBe("Harbour Kitchen");
  });

  it("a sign-in still waits for the cloud's answer", async () => {
    request.mockResolvedValueOnce(session("Kept Harbour"));
    render(<TenantProvider children={<Probe />} />);
    await wait(0);
    expect(shown()).toBe("Kept Harbour");
    const answer = answerLater();
    act(() => announceAuthChanged());
    await wait(KEPT_TENANT_WAIT_MS * 5);
    expect(shown()).toBe("loading");
    await answer(session("Harbour Kitchen"));
    expect(shown()).toBe("Harbour Kitchen");
  });
});
