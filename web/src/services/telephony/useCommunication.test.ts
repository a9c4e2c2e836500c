import { renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { CommunicationService } from "./communicationService";
import { useCommunicationService } from "./useCommunication";

function fakeService() {
  const service = {
    history: { setTenantId: vi.fn() },
    hub: { onProviderStatus: vi.fn(() => () => {}), onProviderError: vi.fn(() => () => {}) },
    providerLabel: () => "SIP",
    start: vi.fn(() => Promise.resolve()),
    stop: vi.fn(() => Promise.resolve()),
  };
  const load = vi.fn(() =>
    Promise.resolve({ communicationService: service as unknown as CommunicationService }),
  );
  return { service, load };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("useCommunicationService", () => {
  it("loads and starts the service only while active, in the current restaurant", async () => {
    const { service, load } = fakeService();
    const notify = vi.fn();
    const { rerender, unmount } = renderHook(
      ({ active, tenant }) => useCommunicationService(active, tenant, notify, load),
      { initialProps: { active: false, tenant: "t-1" as string | null } },
    );
    await flush();
    expect(load).not.toHaveBeenCalled();

    rerender({ active: true, tenant: "t-1" });
    await flush();
    expect(service.history.setTenantId).toHaveBeenLastCalledWith("t-1");
    expect(service.start).toHaveBeenCalledOnce();

    rerender({ active: true, tenant: "t-2" });
    expect(service.history.setTenantId).toHaveBeenLastCalledWith("t-2");

    unmount();
    expect(service.stop).toHaveBeenCalledOnce();
  });

  it("does not start a service whose code arrives after the sign-out", async () => {
    const { service, load } = fakeService();
    const { rerender } = renderHook(({ active }) => useCommunicationService(active, "t-1", vi.fn(), load), {
      initialProps: { active: true },
    });
    rerender({ active: false });
    await flush();
    expect(service.start).not.toHaveBeenCalled();
  });
});
