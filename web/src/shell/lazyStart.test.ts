// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { startLazily } from "./lazyStart";

describe("startLazily", () => {
  it("starts once loaded and stops what it started", async () => {
    const stop = vi.fn();
    const start = vi.fn(() => stop);
    const end = startLazily(() => Promise.resolve(start));
    expect(start).not.toHaveBeenCalled();
    await Promise.resolve();
    await Promise.resolve();
    expect(start).toHaveBeenCalledOnce();
    end();
    expect(stop).toHaveBeenCalledOnce();
  });

  it("never starts when stopped before the module arrived, and survives a failed load", async () => {
    const start = vi.fn(() => () => {});
    startLazily(() => Promise.resolve(start))();
    const failed = startLazily(() => Promise.reject(new Error("offline")));
    await new Promise((r) => setTimeout(r, 0));
    expect(start).not.toHaveBeenCalled();
    expect(failed).not.toThrow();
  });
});
