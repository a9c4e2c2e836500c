import { afterEach, describe, expect, it, vi } from "vitest";
import { onFullscreenChanged, setFullscreen } from "./windowState";
import { saveFileWithDialog } from "./saveDialog";

afterEach(() => {
  delete window.__CVL_HOST__;
});

describe("window state and dialogs through the facilities", () => {
  it("unwraps the full-screen event and stops after unlisten", () => {
    const handlers: ((p: unknown) => void)[] = [];
    const off = vi.fn();
    window.__CVL_HOST__ = {
      invoke: async () => null,
      listen: (event, handler) => {
        expect(event).toBe("window-fullscreen-changed");
        handlers.push(handler);
        return off;
      },
    };
    const seen: boolean[] = [];
    const unlisten = onFullscreenChanged((on) => seen.push(on));
    handlers[0]({ fullscreen: true });
    unlisten();
    expect(seen).toEqual([true]);
    expect(off).toHaveBeenCalledOnce();
  });

  it("outside the host, listening is a no-op and calls reject", async () => {
    expect(() => onFullscreenChanged(() => {})()).not.toThrow();
    await expect(setFullscreen(true)).rejects.toBe("not running inside the station host");
  });

  it("sends text for the save dialog as Base64 of its UTF-8 bytes", async () => {
    const facility = vi.fn(async () => "/home/u/x.csv");
    window.__CVL_HOST__ = { invoke: async () => null, facility };
    const path = await saveFileWithDialog({
      defaultPath: "x.csv",
      filters: [{ name: "CSV Files", extensions: ["csv"] }],
      contents: "£",
    });
    expect(path).toBe("/home/u/x.csv");
    expect(facility).toHaveBeenCalledWith("dialog.save", {
      data: "wqM=",
      defaultPath: "x.csv",
      filters: [{ name: "CSV Files", extensions: ["csv"] }],
    });
  });
});
