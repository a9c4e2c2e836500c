// The checks and decisions of a checkout that need no screen: which order
// type counts, what stops a sale before it starts, how a split bill is
// charged, what the order service answered, and whether the order is paid.
import { formatMoney } from "../../lib/round2";
import type { LegSummary } from "../../services/pricing/splitTender";
import type { PosOrderType } from "./checkoutRecords";

/** A selected table makes any order a dine-in order. */
export function effectiveOrderType(
  tableNumber: number | string | null | undefined,
  chosen: PosOrderType,
): PosOrderType {
  return tableNumber !== null && tableNumber !== undefined && tableNumber !== "" ? "dine_in" : chosen;
}

export type FieldProblem = "table" | "name" | "phone" | "address";

/** The first customer field a sale of this type still lacks, or null. */
export function checkoutFieldProblem(input: {
  orderType: PosOrderType;
  tableNumber: number | string | null | undefined;
  name: string;
  phone: string;
  address: string;
}): FieldProblem | null {
  const blank = (text: string) => text.trim() === "";
  if (input.orderType === "dine_in") {
    return input.tableNumber === null || input.tableNumber === undefined || input.tableNumber === ""
      ? "table"
      : null;
  }
  if (blank(input.name)) return "name";
  if (blank(input.phone)) return "phone";
  if (input.orderType === "delivery" && blank(input.address)) return "address";
  return null;
}

/** A plan, or why the bill cannot be charged yet: a part left to pay (with its text), or no terminal for the card part. */
export type SplitPlan =
  | { ok: true; method: "card" | "cash" | "digital"; amount: number }
  | { ok: false; kind: "unpaid"; error: string }
  | { ok: false; kind: "no_terminal" };

/** How a split bill is charged: the card part on the terminal, the rest the cash way. */
export function splitPaymentPlan(
  summary: LegSummary,
  total: number,
  options: { hasTerminal: boolean; terminalProvider: string | null | undefined; leftToPayLabel: string },
): SplitPlan {
  if (!summary.ok)
    return {
      ok: false,
      kind: "unpaid",
      error: options.leftToPayLabel + ": " + formatMoney(summary.remaining),
    };
  const provider = (options.terminalProvider ?? "").trim();
  if (summary.card > 0 && !options.hasTerminal && (provider === "" || provider === "none"))
    return { ok: false, kind: "no_terminal" };
  if (summary.card > 0) return { ok: true, method: "card", amount: summary.card };
  return { ok: true, method: summary.cash > 0 ? "cash" : "digital", amount: total };
}

export interface CreatedOrder {
  id: string;
  number: string;
  syncPending: boolean;
}

/** The order service's answer: a text (the id, also the number) or a record. Null without an id. */
export function parseOrderAnswer(answer: unknown): CreatedOrder | null {
  if (typeof answer === "string" || typeof answer === "number") {
    const id = String(answer).trim();
    return id === "" ? null : { id, number: id, syncPending: false };
  }
  if (!answer || typeof answer !== "object") return null;
  const record = answer as Record<string, unknown>;
  const id = record.id === undefined || record.id === null ? "" : String(record.id).trim();
  if (id === "") return null;
  const number = [record.order_number, record.orderNumber].find(
    (v) => v !== undefined && v !== null && v !== "",
  );
  return { id, number: number === undefined ? id : String(number), syncPending: record.syncPending === true };
}

/** The order is marked paid when the payment went through or was taken at the till, never for pay-at-exit or QR. */
export function orderCountsAsPaid(input: {
  orderId: string | null;
  paymentSucceeded: boolean;
  effectiveMethod: string;
  methodId: string;
}): boolean {
  if (!input.orderId) return false;
  if (input.methodId === "pay_at_exit" || input.methodId === "qr") return false;
  return input.paymentSucceeded || ["cash", "digital", "teya"].includes(input.effectiveMethod);
}

/** Cash changed hands: the drawer opens. */
export function cashWasTaken(input: { effectiveMethod: string; methodId: string }): boolean {
  return input.effectiveMethod === "cash" || input.methodId.toLowerCase().includes("cash");
}

/**
 * What a completed sale does at the till. A split bill is decided by its own
 * parts, whatever tile was chosen before "Split Bill": the drawer opens for a
 * cash part, the receipt prints for a charged card part or a part taken at
 * the till, and no QR dialog opens (no part is paid by QR). Otherwise the
 * chosen method decides.
 */
export function completionSteps(input: {
  split: { cash: number; digital: number } | null;
  methodId: string;
  effectiveMethod: string;
  paymentSucceeded: boolean;
}): { drawer: boolean; print: boolean; qr: boolean } {
  const { split, paymentSucceeded } = input;
  if (split) {
    const drawer = split.cash > 0;
    return { drawer, print: paymentSucceeded || drawer || split.digital > 0, qr: false };
  }
  const drawer = cashWasTaken({ effectiveMethod: input.effectiveMethod, methodId: input.methodId });
  return { drawer, print: paymentSucceeded || drawer, qr: input.methodId === "qr" };
}

/** An error's own message, else the fixed text for one without. */
export function checkoutErrorText(error: unknown): string {
  const message =
    error instanceof Error
      ? error.message
      : typeof error === "string"
        ? error
        : (error as { message?: unknown })?.message;
  return typeof message === "string" && message.trim() !== "" ? message : "Bilinmeyen hata";
}
