// Opens the small customer screen beside the till: the host's window command,
// or a browser window with the same page outside the host.
import { invoke, isInsideHost } from "../host/bridge";

export async function openMiniCustomerDisplay(): Promise<void> {
  if (isInsideHost()) {
    await invoke("open_customer_mini_display_window").catch(() => {});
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
