// Opens and moves the customer windows: host window commands inside the
// host, browser windows and the document's full screen outside it.
import { isInsideHost } from "../../clients/host/bridge";
import {
  enterFullscreen,
  listMonitors,
  moveWindowToSecondaryMonitor,
  openCustomerDisplayWindow,
  openCustomerMiniDisplayWindow,
} from "../../clients/host/commands";

export const CUSTOMER_MINI_WINDOW_NAME = "cvl-customer-mini";

function pageAddress(query: string): string {
  return window.location.origin + window.location.pathname + query;
}

export async function openCustomerDisplayOnSecondMonitor(): Promise<void> {
  if (isInsideHost()) {
    await openCustomerDisplayWindow();
    return;
  }
  window.open(pageAddress("?mode=customer"), "_blank", "noopener,noreferrer");
}

export async function openCustomerMiniDisplay(): Promise<void> {
  if (isInsideHost()) {
    await openCustomerMiniDisplayWindow();
    return;
  }
  window.open(pageAddress("?mode=customer&view=sale"), CUSTOMER_MINI_WINDOW_NAME, "width=1024,height=600");
}

export async function moveCurrentWindowToSecondaryMonitor(): Promise<boolean> {
  if (!isInsideHost()) return false;
  return (await moveWindowToSecondaryMonitor()) === true;
}

export async function enterCustomerDisplayFullscreen(): Promise<void> {
  if (isInsideHost()) {
    await enterFullscreen();
    return;
  }
  try {
    await document.documentElement.requestFullscreen?.();
  } catch {
    // Browsers refuse full screen without a user gesture; the page still works.
  }
}

export async function getMonitorCount(): Promise<number> {
  if (!isInsideHost()) return 1;
  try {
    return (await listMonitors()).length;
  } catch {
    return 1;
  }
}

/**
 * Puts the customer display where guests see it: the second monitor, else
 * full screen on this one. A move that fails counts as no second monitor, so
 * the display still ends in full screen.
 */
export async function activateCustomerDisplayMode(): Promise<void> {
  const moved = await moveCurrentWindowToSecondaryMonitor().catch(() => false);
  if (!moved) await enterCustomerDisplayFullscreen();
}
