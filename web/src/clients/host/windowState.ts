// The calling window's full-screen state and the window events.
import { facility, type Unlisten } from "./bridge";
import { listenHost } from "./events";

export interface WindowSize {
  /** Physical pixels. */
  width: number;
  height: number;
}

export function isFullscreen(): Promise<boolean> {
  return facility<boolean>("window.isFullscreen");
}

export async function setFullscreen(fullscreen: boolean): Promise<void> {
  await facility("window.setFullscreen", { fullscreen });
}

export function onResized(handler: (size: WindowSize) => void): Unlisten {
  return listenHost<WindowSize>("window-resized", handler);
}

export function onFullscreenChanged(handler: (fullscreen: boolean) => void): Unlisten {
  return listenHost<{ fullscreen: boolean }>("window-fullscreen-changed", (p) => handler(p.fullscreen));
}
