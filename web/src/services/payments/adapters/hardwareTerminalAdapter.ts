// Serial and USB card terminals, driven through the host's serial and HID
// commands.
import {
  closeSerialPort,
  openSerialPort,
  readSerialResponse,
  readUsbResponse,
  sendSerialCommand,
  sendUsbCommand,
} from "../../../clients/host/commands";
import { HostCommandError } from "../../../clients/host/bridge";
import {
  DECLINED_BY_TERMINAL,
  parseSerialAnswer,
  readUsbAnswer,
  refundApproved,
  saleMinorUnits,
  serialCancelLine,
  serialRefundLine,
  serialSaleLine,
  USB_CANCEL_REPORT,
  usbRefundReport,
  usbSaleReport,
} from "./hardwareWire";
import {
  failed,
  messageOf,
  nowIso,
  type TerminalAdapter,
  type TerminalConfig,
  type TerminalPaymentRequest,
  type TerminalResult,
  type TerminalStatus,
} from "../types";

export const SERIAL_SALE_TIMEOUT_MS = 30000;
export const USB_SALE_TIMEOUT_MS = 10000;
export const REFUND_TIMEOUT_MS = 5000;
export const TERMINAL_DID_NOT_RESPOND =
  "Terminal did not respond. Please check terminal connection and try again.";

/** A vendor or product id: a number, or hexadecimal text with or without "0x". */
export function usbId(value: string | number | undefined): number | undefined {
  if (value === undefined || value === "") return undefined;
  if (typeof value === "number") return value;
  const parsed = parseInt(value.trim().replace(/^0x/i, ""), 16);
  return Number.isFinite(parsed) ? parsed : undefined;
}

export class HardwareTerminalAdapter implements TerminalAdapter {
  private portOpen = false;

  constructor(private readonly config: TerminalConfig) {}

  private usbIds(): { vendorId: number; productId: number } | undefined {
    const vendorId = usbId(this.config.vendorId);
    const productId = usbId(this.config.productId);
    return vendorId !== undefined && productId !== undefined ? { vendorId, productId } : undefined;
  }

  private usesSerial(): boolean {
    return !!this.config.port && this.config.connectionType !== "usb";
  }

  async connect(): Promise<boolean> {
    if (this.usesSerial()) {
      try {
        await openSerialPort({
          config: {
            port: this.config.port!,
            baud_rate: this.config.baudRate || 9600,
            data_bits: 8,
            stop_bits: 1,
            parity: "none",
            flow_control: "none",
            timeout_ms: 1000,
          },
        });
        this.portOpen = true;
      } catch {
        this.portOpen = false;
      }
      return this.portOpen;
    }
    return this.usbIds() !== undefined;
  }

  async disconnect(): Promise<void> {
    if (!this.portOpen || !this.config.port) return;
    try {
      await closeSerialPort({ portName: this.config.port });
    } finally {
      this.portOpen = false;
    }
  }

  async processPayment(request: TerminalPaymentRequest): Promise<TerminalResult> {
    try {
      // The host refuses such an amount before it scans; so does the page, before it sends.
      saleMinorUnits(request.amount);
    } catch (error) {
      return failed(messageOf(error), { notSent: true });
    }
    try {
      if (this.usesSerial()) return await this.serialSale(request);
      const ids = this.usbIds();
      if (ids) return await this.usbSale(request, ids);
      return failed("Hardware terminal requires port or USB device configuration", { notSent: true });
    } catch (error) {
      return failed(messageOf(error) || "Hardware terminal payment failed");
    }
  }

  private async serialSale(request: TerminalPaymentRequest): Promise<TerminalResult> {
    const portName = this.config.port!;
    if (!this.portOpen && !(await this.connect()))
      return failed("Failed to connect to serial terminal", { notSent: true });
    let answer: string;
    try {
      await sendSerialCommand({
        portName,
        command: serialSaleLine(this.config.provider, request.amount, this.config.config),
      });
      answer = await readSerialResponse({ portName, timeoutMs: SERIAL_SALE_TIMEOUT_MS });
    } catch (error) {
      const message = messageOf(error);
      if (error instanceof HostCommandError && error.code === "timeout")
        return failed(TERMINAL_DID_NOT_RESPOND);
      return failed("Serial communication failed: " + message);
    }
    const parsed = parseSerialAnswer(this.config.provider, answer, this.config.config);
    if (!parsed.approved) return failed(parsed.error);
    return { success: true, transactionId: parsed.transactionId, timestamp: nowIso() };
  }

  private async usbSale(
    request: TerminalPaymentRequest,
    ids: { vendorId: number; productId: number },
  ): Promise<TerminalResult> {
    let answer: number[];
    try {
      await sendUsbCommand({
        ...ids,
        interface: this.config.interface,
        command: usbSaleReport(request.amount),
      });
      answer = await readUsbResponse({ ...ids, timeoutMs: USB_SALE_TIMEOUT_MS });
    } catch (error) {
      return failed("USB communication failed: " + messageOf(error));
    }
    const verdict = readUsbAnswer(answer);
    if (verdict === "approved")
      return { success: true, transactionId: "TXN_" + Date.now(), timestamp: nowIso() };
    return failed(verdict === "declined" ? DECLINED_BY_TERMINAL : "Invalid USB response format");
  }

  async cancelPayment(transactionId: string): Promise<boolean> {
    try {
      if (this.usesSerial()) {
        if (this.portOpen)
          await sendSerialCommand({ portName: this.config.port!, command: serialCancelLine(transactionId) });
        return true;
      }
      const ids = this.usbIds();
      if (ids) await sendUsbCommand({ ...ids, interface: this.config.interface, command: USB_CANCEL_REPORT });
      return true;
    } catch {
      return false;
    }
  }

  async refundPayment(transactionId: string, amount = 0): Promise<boolean> {
    try {
      if (this.usesSerial()) {
        const portName = this.config.port!;
        if (!this.portOpen && !(await this.connect())) return false;
        await sendSerialCommand({ portName, command: serialRefundLine(transactionId, amount) });
        return refundApproved(await readSerialResponse({ portName, timeoutMs: REFUND_TIMEOUT_MS }));
      }
      const ids = this.usbIds();
      if (!ids) return false;
      await sendUsbCommand({ ...ids, interface: this.config.interface, command: usbRefundReport(amount) });
      return readUsbAnswer(await readUsbResponse({ ...ids, timeoutMs: REFUND_TIMEOUT_MS })) === "approved";
    } catch {
      return false;
    }
  }

  async getStatus(): Promise<TerminalStatus> {
    const connected = !!this.config.port || usbId(this.config.vendorId) !== undefined;
    return { connected, status: this.config.port ? "Connected to " + this.config.port : "not_configured" };
  }
}
