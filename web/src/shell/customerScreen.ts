// Opens the small customer screen beside the till: the host's window command,
// or a browser window with the same page outside the host.
import { isInsideHost } from "../host/bridge";
import { openCustomerMiniDisplayWindow } from "../host/commands";

export async function openMiniCustomerDisplay(): Promise<void> {
  if (isInsideHost()) {
    await openCustomerMiniDisplayWindow().catch(() => {});
    return;
  }
  try {
    window.open(
      window.location.pathname + "?mode=customer&view=sale",
      "customer-mini",
      "width=1024,height=600",
    );
  } catch {
    // A blocked pop-up: nothing to open.
  }
}
