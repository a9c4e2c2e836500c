// The kiosk's link to the page's payment services: its own terminal service
// set up from the settings through the shared mapping, the scanned terminals,
// the payment methods and the card intent.
import {
  paymentMethodService,
  posTerminalScanner,
  TerminalPaymentService,
  TerminalService,
  type DetectedTerminal,
} from "../../services/payments";
import type { RestaurantSettings } from "../../services/settings/restaurantSettings";
import type { ProviderTerminal } from "./kioskPayment";

const unreachable: ProviderTerminal = {
  connect: async () => false,
  processPayment: async () => ({ success: false, error: "Terminal connection failed" }),
};

export const kioskPaymentBackend = {
  initializePaymentMethods(): void {
    paymentMethodService.initializePaymentMethods();
  },
  scanTerminals: (): Promise<DetectedTerminal[]> => posTerminalScanner.scanPOSTerminals(),
  /** The provider's terminal; one that cannot even be set up counts as unreachable. */
  async providerTerminal(
    settings: RestaurantSettings,
    selected: DetectedTerminal | null,
  ): Promise<ProviderTerminal | null> {
    const terminals = new TerminalService();
    try {
      await new TerminalPaymentService(terminals).initializeFromSettings(settings, selected);
    } catch {
      return unreachable;
    }
    if (!terminals.isInitialized()) return null;
    return {
      connect: () => terminals.connect(),
      processPayment: (request) => terminals.processPayment(request),
    };
  },
  chargeDetected: (terminal: DetectedTerminal, amount: number, orderId: string) =>
    posTerminalScanner.processPayment(terminal, amount, orderId),
  createCardIntent: (amount: number, orderId: string) =>
    paymentMethodService.createStripePaymentIntent(amount, orderId),
};
