// The window operations the shell uses: the host's window commands, with the
// page's own document full screen where the command cannot be used.
import { isInsideHost } from "../clients/host/bridge";
import { closeWindow, enterFullscreen, exitFullscreen } from "../clients/host/commands";

export function enterFullscreenCommand(): Promise<unknown> {
  return enterFullscreen();
}

export function exitFullscreenCommand(): Promise<unknown> {
  return exitFullscreen();
}

export function closeWindowCommand(): Promise<unknown> {
  return closeWindow();
}

/**
 * Whether the window is in full screen, as far as the page can tell: the
 * document's own full screen, or a view that covers the whole screen (how a
 * host window in full screen looks from inside; only inside the host, since a
 * browser's emulated screen can match its view).
 */
export function windowIsFullscreen(): boolean {
  try {
    if (document.fullscreenElement != null) return true;
    if (!isInsideHost()) return false;
    const { screen } = window;
    return screen.width > 0 && window.innerWidth >= screen.width && window.innerHeight >= screen.height;
  } catch {
    return false;
  }
}

/** Sets the window's full-screen state directly; failures are ignored. */
export async function setWindowFullscreen(on: boolean): Promise<void> {
  try {
    if (on && !document.fullscreenElement) await document.documentElement.requestFullscreen();
    else if (!on && document.fullscreenElement) await document.exitFullscreen();
  } catch {
    // Not allowed without a user gesture, or not supported.
  }
}

/** Calls `listener` on every resize of the window; answers the remover. */
export function onWindowResize(listener: () => void): () => void {
  window.addEventListener("resize", listener);
  document.addEventListener("fullscreenchange", listener);
  return () => {
    window.removeEventListener("resize", listener);
    document.removeEventListener("fullscreenchange", listener);
  };
}
