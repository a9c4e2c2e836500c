// One point-of-sale checkout: checks, the order, the payment branch, the
// reward, then the reset and the background steps (table, paid state,
// customer, loyalty, print, drawer). The services are passed in so the run
// can be driven with fakes.
//
// Three rules keep money and orders straight:
// - the reward is redeemed only once the payment is approved, and once per order;
// - an order whose card, Teya or Stripe payment failed is kept: paying again
//   charges that order, and abandoning the sale cancels it;
// - a paid state the cloud could not take yet is kept and sent later.
import type { EarnResult, EligibleReward, RewardRedemption } from "../../../services/loyalty/loyaltyService";
import { loyaltyReceiptLines } from "../../../services/loyalty/loyaltyService";
import type { CardPaymentRequest } from "../../../services/payments/terminalPaymentService";
import type { DetectedTerminal } from "../../../services/payments/posTerminalScanner";
import {
  teyaOptionsFromSettings,
  type TeyaPaymentOptions,
  type TeyaPaymentResult,
  type TeyaSettings,
} from "../../../services/payments/teyaPayment";
import type { PagePaymentResult } from "../../../services/payments/types";
import type { LegSummary } from "../../../services/pricing/splitTender";
import type { CartTotals } from "../../../services/pricing/totals";
import type { PosCartLine } from "../cartLines";
import {
  canStartCheckout,
  mirrorCheckoutBusy,
  nextCheckoutState,
  type CheckoutEvent,
  type CheckoutState,
} from "../checkoutMachine";
import {
  buildOrderItems,
  buildOrderPayload,
  buildPosReceipt,
  validateOrderPayload,
  type MenuEntry,
  type PosOrderPayload,
  type PosOrderType,
  type PosReceipt,
  type StaffMember,
} from "../checkoutRecords";
import {
  checkoutErrorText,
  checkoutFieldProblem,
  completionSteps,
  effectiveOrderType,
  orderCountsAsPaid,
  parseOrderAnswer,
  splitPaymentPlan,
  type CreatedOrder,
  type FieldProblem,
} from "../checkoutRules";
import { loyaltyStep } from "../../../services/sale/pendingCloudSteps";
import { closeSale, saleKeyFor } from "../../../services/sale/saleKeys";
import { finishSale, menuForSale, storeOrder, type SaleServices } from "../../../services/sale/saleService";
import type { PendingOrderUpdate } from "../../../services/sale/pendingOrderUpdates";

export type ToastKind = "success" | "error" | "warning" | "info";

export interface CheckoutCustomer {
  name: string;
  phone: string;
  address: string;
}

/** The cart, customer fields and type as they were when the checkout began. */
export interface CheckoutSnapshot {
  cart: PosCartLine[];
  customer: CheckoutCustomer;
  tableNumber: number | string | null;
  orderType: PosOrderType;
}

/** What the screen gets back when a sale is done (it resets its cart and fields). */
export interface CheckoutCompletion {
  orderId: string;
  orderNumber: string;
  method: string;
}

/** The order a QR payment is taken for. */
export interface QrOrder {
  orderId: string;
  orderNumber: string;
  total: number;
  receipt: PosReceipt;
  customerName: string;
  customerPhone: string;
  loyaltyLines: string[];
}

export type CheckoutSettings = TeyaSettings & {
  terminalProvider?: string | null;
  currency?: string;
};

export interface CheckoutInput {
  cart: readonly PosCartLine[];
  menu: readonly MenuEntry[];
  customer: CheckoutCustomer;
  /** The chosen type; a table makes it dine-in. */
  orderType: PosOrderType;
  tableNumber: number | string | null;
  totals: CartTotals;
  coupon: string;
  methodId: string;
  /** The legs' summary when the bill is split, else null. */
  split: LegSummary | null;
  reward: EligibleReward | null;
  rewardConfirmed: boolean;
  selectedTerminal: DetectedTerminal | null;
  settings: CheckoutSettings;
  tenantId: string;
  staff: StaffMember | null;
}

/** What the run asks of the screen. */
export interface CheckoutUi {
  notify(message: string, type: ToastKind): void;
  closeDialog(): void;
  reopenDialog(): void;
  openTablePicker(): void;
  /** Closes the dialog onto the customer field a sale still lacks. */
  showCustomerField?(field: "name" | "phone" | "address"): void;
  openQrPayment(order: QrOrder): void;
  completed(completion: CheckoutCompletion): void;
  restore(snapshot: CheckoutSnapshot): void;
}

export interface PrintChoice {
  visitQr: boolean;
  loyaltyLines: string[];
}

export interface CheckoutServices {
  /** The menu as the cloud has it now (a product deleted since the page's last poll is gone). */
  currentMenu(tenantId: string): Promise<readonly MenuEntry[]>;
  /** Local first; the cloud post after the local store is waited for `cloudWaitMs` at most. */
  createOrder(payload: PosOrderPayload, options?: { cloudWaitMs: number }): Promise<unknown>;
  /** Sends an order update now, or keeps it until the cloud knows the order. */
  recordOrderUpdate(update: Omit<PendingOrderUpdate, "keptAt">): Promise<"sent" | "kept">;
  /** Keeps an order update before it is sent (the page's pending updates). */
  keepOrderUpdate?(update: Omit<PendingOrderUpdate, "keptAt">): boolean | void;
  redeemReward(
    tenantId: string,
    body: { customerPhone: string; rewardId: string; orderId: string },
  ): Promise<RewardRedemption>;
  runTeya(options: TeyaPaymentOptions): Promise<TeyaPaymentResult>;
  chargeCard(request: CardPaymentRequest): Promise<PagePaymentResult>;
  createStripeIntent(amount: number, orderId: string): Promise<{ paymentIntentId: string }>;
  processMethod(methodId: string, amount: number, orderId: string): Promise<PagePaymentResult>;
  occupyTable(tenantId: string, tableNumber: number | string, orderId: string): Promise<unknown>;
  upsertCustomer(tenantId: string, customer: { name: string; phone: string }): Promise<unknown>;
  earnLoyalty(input: {
    tenantId: string;
    orderId: string;
    orderTotal: number;
    customerPhone: string;
    customerName: string;
  }): Promise<EarnResult | null>;
  /** The automatic print (skipped where it does not apply); never throws. */
  autoPrint(receipt: PosReceipt, tenantId: string, choice: PrintChoice): Promise<unknown>;
  openCashDrawer(): Promise<void>;
  /** The interface text of a dictionary key. */
  text(key: string, values?: Record<string, string | number>): string;
}

const FIELD_KEYS: Record<FieldProblem, string> = {
  table: "posCheckout.needTable",
  name: "posCheckout.needName",
  phone: "posCheckout.needPhone",
  address: "posCheckout.needAddress",
};

/** The till's open sale in the sale keys. */
const SALE_SCREEN = "pos";

/** The methods paid right away at the till: no charge to wait for. */
const IMMEDIATE = new Set(["cash", "pay_at_exit", "digital", "qr"]);

interface Recorded {
  method: string;
  terminal?: string | null;
  transactionId?: string | null;
  cardLast4?: string;
  cardBrand?: string;
}

/** What a kept order was created for: a retry reuses it only for the same sale. */
function saleFingerprint(payload: PosOrderPayload): string {
  return JSON.stringify({
    items: payload.items.map((i) => [i.product_id, i.quantity, i.unit_price, i.modifications, i.notes ?? ""]),
    total: payload.total_amount,
    type: payload.order_type,
    table: payload.table_number,
    name: payload.customer_name ?? "",
    phone: payload.customer_phone ?? "",
    address: payload.customer_address ?? "",
    method: payload.payment_method,
  });
}

export class PosCheckout {
  private current: CheckoutState = "idle";
  private listeners = new Set<(state: CheckoutState) => void>();
  /** An order created for a payment that then failed, kept for the retry. */
  private kept: { order: CreatedOrder; tenantId: string; fingerprint: string } | null = null;
  /** Orders whose reward was redeemed: never twice for one sale. */
  private redeemedFor = new Set<string>();

  constructor(private readonly services: CheckoutServices) {}

  get state(): CheckoutState {
    return this.current;
  }

  subscribe(listener: (state: CheckoutState) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** The order kept after a failed payment, if any. */
  keptOrder(): CreatedOrder | null {
    return this.kept?.order ?? null;
  }

  private set(state: CheckoutState): void {
    if (state === this.current) return;
    this.current = state;
    if (typeof window !== "undefined") mirrorCheckoutBusy(state);
    for (const listener of this.listeners) listener(state);
  }

  private send(event: CheckoutEvent, options?: { syncPending?: boolean }): void {
    this.set(nextCheckoutState(this.current, event, options));
  }

  /** The screen's direct return to idle on the exits of a run. */
  forceIdle(): void {
    this.set("idle");
  }

  /**
   * The sale is abandoned (cleared, cancelled, screen left): the order kept
   * for a retry is cancelled, so the kitchen does not cook an unpaid order.
   */
  async abandon(): Promise<void> {
    const kept = this.kept;
    this.kept = null;
    closeSale(SALE_SCREEN);
    if (!kept) return;
    await this.services
      .recordOrderUpdate({
        tenantId: kept.tenantId,
        orderId: kept.order.id,
        local: kept.order.syncPending,
        status: "cancelled",
        extra: {},
      })
      .catch(() => undefined);
  }

  async run(input: CheckoutInput, ui: CheckoutUi): Promise<void> {
    const { services } = this;
    const t = services.text;
    if (!canStartCheckout(this.current)) return;
    if (input.cart.length === 0) {
      ui.notify(t("posCheckout.cartEmpty"), "warning");
      return;
    }
    this.send("START");

    const orderType = effectiveOrderType(input.tableNumber, input.orderType);
    const problem = checkoutFieldProblem({
      orderType,
      tableNumber: input.tableNumber,
      name: input.customer.name,
      phone: input.customer.phone,
      address: input.customer.address,
    });
    if (problem) {
      ui.notify(t(FIELD_KEYS[problem]), "error");
      if (problem === "table") ui.openTablePicker();
      else ui.showCustomerField?.(problem);
      this.forceIdle();
      return;
    }

    const split = input.split;
    const teya = !split && input.methodId === "teya";
    if (!teya) ui.closeDialog();
    const snapshot: CheckoutSnapshot = {
      cart: [...input.cart],
      customer: { ...input.customer },
      tableNumber: input.tableNumber,
      orderType: input.orderType,
    };

    // The page's menu may be a poll behind the back office; the order must not carry a deleted product.
    // Offline or slow, the page's menu decides: the check never holds the sale for more than a second.
    const menu = await menuForSale(() => services.currentMenu(input.tenantId), input.menu);
    const { items, unknown } = buildOrderItems(input.cart, menu);
    if (unknown.length > 0) {
      ui.notify(t("posCheckout.unknownItems", { names: unknown.join(", ") }), "error");
      this.forceIdle();
      return;
    }

    const total = input.totals.total;
    const provider = (input.settings.terminalProvider ?? "").trim();
    let effective = input.methodId;
    let amount = total;
    if (split) {
      const plan = splitPaymentPlan(split, total, {
        hasTerminal: !!input.selectedTerminal,
        terminalProvider: provider,
        leftToPayLabel: t("pricing.split.leftToPay"),
      });
      if (!plan.ok) {
        ui.notify(plan.kind === "no_terminal" ? t("posCheckout.cardPartNeedsTerminal") : plan.error, "error");
        this.forceIdle();
        ui.reopenDialog();
        return;
      }
      effective = plan.method;
      amount = plan.amount;
    }

    const payload = buildOrderPayload({
      items,
      tableNumber: input.tableNumber,
      customerName: input.customer.name,
      customerPhone: input.customer.phone,
      customerAddress: input.customer.address,
      orderType,
      total,
      paymentMethod: split ? split.method : input.methodId,
      staff: input.staff,
    });

    let order: CreatedOrder | null = null;
    let paid: Recorded | null = null;
    const rewardLines: string[] = [];
    try {
      const invalid = validateOrderPayload(payload);
      if (invalid) throw new Error(invalid);
      this.send("PERSIST_START");
      order = await this.orderFor(payload, input.tenantId);

      const charged = split ? effective === "card" : !IMMEDIATE.has(input.methodId);
      if (!charged) await this.redeem(input, order, rewardLines, ui);
      else {
        this.send("PAYMENT_START");
        if (teya) {
          ui.notify(t("posCheckout.waitingTeya"), "info");
          const result = await services.runTeya(
            teyaOptionsFromSettings(input.settings, { total, reference: order.number || order.id }),
          );
          if (!result.success) {
            // The order stays (unpaid) for the retry; the cashier checks the terminal first.
            this.keep(order, input.tenantId, payload);
            this.forceIdle();
            ui.reopenDialog();
            ui.notify(result.error || t("posCheckout.teyaFailed"), "error");
            if (result.mayStillBePending && result.warningKey) ui.notify(t(result.warningKey), "warning");
            return;
          }
          paid = { method: "teya", terminal: "Teya POSLink", transactionId: result.paymentRequestId };
        } else if (split || input.methodId === "card") {
          paid = await this.chargeTerminal(input, order, amount, orderType, provider);
        } else if (input.methodId === "stripe") {
          paid = await this.chargeStripe(input, order, total, provider);
          ui.notify(t("posCheckout.stripeCompleted"), "success");
        } else {
          const result = await services.processMethod(input.methodId, total, order.id);
          if (!result.success) throw new Error(result.error || "Payment failed");
          paid = { method: input.methodId, transactionId: result.transactionId ?? null };
        }
        this.send("PAYMENT_OK");
        await this.redeem(input, order, rewardLines, ui);
      }
      // Paid (or taken at the till): nothing is left to retry.
      this.kept = null;
    } catch (error) {
      const message = checkoutErrorText(error);
      if (order && paid) {
        // Paid: the sale is done even though a later step failed.
        this.kept = null;
        ui.notify(t("posCheckout.followUpFailed"), "warning");
        ui.completed({ orderId: order.id, orderNumber: order.number, method: payload.payment_method });
        this.forceIdle();
        return;
      }
      if (order) {
        this.keep(order, input.tenantId, payload);
        ui.restore(snapshot);
        ui.reopenDialog();
        ui.notify(message, "error");
        this.forceIdle();
        return;
      }
      ui.notify(message, "error");
      this.send("PAYMENT_FAIL");
      this.forceIdle();
      return;
    }

    await this.complete(input, ui, { order, payload, paid, effective, rewardLines, split });
  }

  /** The sale service over this checkout's own services. */
  private sale(): SaleServices {
    const { services } = this;
    return {
      createOrder: (payload, options) => services.createOrder(payload as unknown as PosOrderPayload, options),
      keepOrderUpdate: (update) => services.keepOrderUpdate?.(update),
      recordOrderUpdate: (update) => services.recordOrderUpdate(update),
      recordTableUpdate: async () => "kept",
      log: (line) => console.warn(line),
    };
  }

  private keep(order: CreatedOrder, tenantId: string, payload: PosOrderPayload): void {
    this.kept = { order, tenantId, fingerprint: saleFingerprint(payload) };
  }

  /** The kept order when this is the same sale again, else a new one (the old one cancelled). */
  private async orderFor(payload: PosOrderPayload, tenantId: string): Promise<CreatedOrder> {
    const kept = this.kept;
    if (kept && kept.tenantId === tenantId && kept.fingerprint === saleFingerprint(payload)) {
      this.send("PERSIST_OK", { syncPending: kept.order.syncPending });
      return kept.order;
    }
    if (kept) await this.abandon();
    let answer: unknown;
    try {
      // The same lines keep their key until the sale completes: a retry or a reload is the same order.
      const key = saleKeyFor(SALE_SCREEN, saleFingerprint(payload));
      answer = await storeOrder(this.sale(), payload as unknown as Record<string, unknown>, key);
    } catch (error) {
      this.send("PERSIST_FAIL");
      throw error;
    }
    const order = parseOrderAnswer(answer);
    if (!order) throw new Error("Failed to create order");
    this.send("PERSIST_OK", { syncPending: order.syncPending });
    return order;
  }

  private async redeem(
    input: CheckoutInput,
    order: CreatedOrder,
    lines: string[],
    ui: CheckoutUi,
  ): Promise<void> {
    const phone = input.customer.phone.trim();
    const reward = input.reward;
    if (!input.tenantId || !phone || !reward || !input.rewardConfirmed) return;
    if (this.redeemedFor.has(order.id)) return;
    this.redeemedFor.add(order.id);
    const t = this.services.text;
    try {
      const answer = await this.services.redeemReward(input.tenantId, {
        customerPhone: phone,
        rewardId: reward.id,
        orderId: order.id,
      });
      const title = answer?.rewardTitle || reward.title;
      const points = answer?.pointsSpent ?? reward.pointsCost;
      lines.push("Reward: " + title + " (-" + points + " pts)");
      ui.notify(t("posCheckout.rewardRedeemed", { title }), "success");
    } catch {
      // Loyalty never blocks a payment; a later try may redeem it.
      this.redeemedFor.delete(order.id);
      ui.notify(t("posCheckout.rewardRedeemFailed"), "warning");
    }
  }

  private async chargeTerminal(
    input: CheckoutInput,
    order: CreatedOrder,
    amount: number,
    orderType: PosOrderType,
    provider: string,
  ): Promise<Recorded> {
    const result = await this.services.chargeCard({
      amount,
      currency: input.settings.currency || "GBP",
      orderId: order.id,
      description: "Order #" + order.id,
      metadata: {
        order_id: order.id,
        source: "pos",
        table_number: input.tableNumber === null ? "" : String(input.tableNumber),
        order_type: orderType,
      },
      detectedTerminal: input.selectedTerminal,
    });
    if (!result.success) throw new Error(result.error || "Terminal payment failed");
    return {
      method: "terminal",
      terminal: input.selectedTerminal?.name ?? "Terminal (" + provider + ")",
      transactionId: result.transactionId ?? null,
      cardLast4: result.cardLast4,
      cardBrand: result.cardBrand,
    };
  }

  private async chargeStripe(
    input: CheckoutInput,
    order: CreatedOrder,
    total: number,
    provider: string,
  ): Promise<Recorded> {
    const { services } = this;
    if (provider !== "stripe") {
      const intent = await services.createStripeIntent(total, order.id);
      throw new Error(
        "Stripe PaymentIntent created (" +
          intent.paymentIntentId +
          ") but no Stripe terminal provider configured. Configure terminalProvider=stripe for auto-confirm.",
      );
    }
    const result = await services.chargeCard({
      amount: total,
      currency: input.settings.currency || "GBP",
      orderId: order.id,
      metadata: { order_id: order.id, source: "pos" },
      detectedTerminal: input.selectedTerminal,
    });
    if (!result.success) {
      const intent = await services.createStripeIntent(total, order.id);
      throw new Error(
        result.error ||
          "Stripe payment not completed (intent " +
            intent.paymentIntentId +
            "). Complete on terminal and retry.",
      );
    }
    return { method: "stripe", transactionId: result.transactionId ?? null };
  }

  private async complete(
    input: CheckoutInput,
    ui: CheckoutUi,
    done: {
      order: CreatedOrder;
      payload: PosOrderPayload;
      paid: Recorded | null;
      effective: string;
      rewardLines: string[];
      split: LegSummary | null;
    },
  ): Promise<void> {
    const { services } = this;
    const t = services.text;
    const { order, payload, paid, effective, rewardLines, split } = done;
    const receipt = buildPosReceipt({
      orderId: order.id,
      orderNumber: order.number,
      payload,
      totals: input.totals,
      couponCode: input.coupon,
      splitLegs: split ? split.legs : null,
    });
    const tenantId = input.tenantId;
    const steps = completionSteps({
      split,
      methodId: input.methodId,
      effectiveMethod: effective,
      paymentSucceeded: paid !== null,
    });
    try {
      if (steps.qr)
        ui.openQrPayment({
          orderId: order.id,
          orderNumber: order.number,
          total: input.totals.total,
          receipt,
          customerName: input.customer.name.trim(),
          customerPhone: input.customer.phone.trim(),
          loyaltyLines: rewardLines,
        });
      ui.completed({ orderId: order.id, orderNumber: order.number, method: payload.payment_method });
      this.send("COMPLETE");
      this.send("RESET");
    } catch {
      ui.notify(t("posCheckout.followUpFailed"), "warning");
      this.forceIdle();
      return;
    }

    // The sale is made: the cloud's steps go on in the background and never hold the receipt or the drawer.
    closeSale(SALE_SCREEN);
    const countsPaid = orderCountsAsPaid({
      orderId: order.id,
      paymentSucceeded: paid !== null,
      effectiveMethod: effective,
      methodId: split ? effective : input.methodId,
    });
    const name = input.customer.name.trim();
    const phone = input.customer.phone.trim();
    const table = input.tableNumber;
    const takesCustomer = orderTypeTakesCustomer(payload.order_type) && name !== "" && phone !== "";
    const finished = await finishSale(this.sale(), {
      tableState:
        table !== null && table !== "" ? () => services.occupyTable(tenantId, table, order.id) : undefined,
      markPaid: countsPaid
        ? {
            tenantId,
            orderId: order.id,
            local: order.syncPending,
            status: "pending",
            extra: {
              payment_received: true,
              payment_method: payload.payment_method,
              ...(split ? { payment_legs: split.legs } : {}),
              payment_completed_at: new Date().toISOString(),
            },
          }
        : undefined,
      customer: takesCustomer ? () => services.upsertCustomer(tenantId, { name, phone }) : undefined,
      loyalty: countsPaid
        ? () =>
            services.earnLoyalty({
              tenantId,
              orderId: order.id,
              orderTotal: input.totals.total,
              customerPhone: phone,
              customerName: name,
            })
        : undefined,
      print: steps.print
        ? (earned) =>
            services.autoPrint(receipt, tenantId, {
              visitQr: false,
              loyaltyLines: countsPaid ? loyaltyReceiptLines(earned, rewardLines) : rewardLines,
            })
        : undefined,
      drawer: steps.drawer ? () => services.openCashDrawer() : undefined,
      keep: {
        customer: takesCustomer ? { kind: "customer", tenantId, name, phone } : null,
        loyalty: countsPaid
          ? loyaltyStep({
              tenantId,
              orderId: order.id,
              orderTotal: input.totals.total,
              customerPhone: phone,
              customerName: name,
            })
          : null,
      },
    });
    if (finished.drawer === "failed") ui.notify(t("posCheckout.drawerFailed"), "warning");
    if ((await finished.paid) === "kept") ui.notify(t("posCheckout.paymentKept"), "warning");
  }
}

function orderTypeTakesCustomer(type: PosOrderType): boolean {
  return type === "takeaway" || type === "delivery";
}
