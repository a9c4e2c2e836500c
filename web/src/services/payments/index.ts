// Card payments on the page: terminal adapters and their service, scanned
// terminals, wallets, the Teya flow, this station's hardware settings and
// the printer manager.
export * from "./types";
export * from "./terminalService";
export * from "./terminalSettings";
export * from "./posTerminalScanner";
export * from "./terminalPaymentService";
export * from "./paymentMethodService";
export * from "./teyaPayment";
export * from "./localHardwareConfig";
export * from "./printerPorts";
export * from "./printerManager";
export { HardwareTerminalAdapter, usbId } from "./adapters/hardwareTerminalAdapter";
export { StripeTerminalAdapter, STRIPE_API_BASE } from "./adapters/stripeTerminalAdapter";
export { GenericApiTerminalAdapter } from "./adapters/genericApiTerminalAdapter";
export {
  SquareTerminalAdapter,
  SumUpTerminalAdapter,
  WebhookTerminalAdapter,
  ZettleTerminalAdapter,
} from "./adapters/simpleAdapters";
