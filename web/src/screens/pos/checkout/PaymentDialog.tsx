// The point of sale's payment dialog: terminals, split bill or method tiles,
// coupon and custom discount, the summary, the reward confirmation, and the
// checkout run behind "Process Payment". The QR payment dialog of a finished
// QR sale lives here too, so keep this component mounted with the screen and
// let `open` show or hide it.
import { useContext, useEffect, useMemo, useReducer, useRef, useState, type ReactNode } from "react";
import { useProducts } from "../../../services/catalogue/liveSources";
import { installHardwareDriver } from "../../../clients/host/commands";
import { effectiveLanguage, translateIn } from "../../../i18n/i18nStore";
import { useTranslation } from "../../../i18n/useTranslation";
import type { EligibleReward } from "../../../services/loyalty/loyaltyService";
import { paymentMethodService, type PaymentMethod } from "../../../services/payments/paymentMethodService";
import type { DetectedTerminal } from "../../../services/payments/posTerminalScanner";
import { isTeyaConfigured } from "../../../services/payments/teyaPayment";
import { formatMoney } from "../../../lib/round2";
import { SplitTenderEditor } from "../../../services/pricing/SplitTenderEditor";
import { acceptLegAmountText, summarizeLegs } from "../../../services/pricing/splitTender";
import { posTotals, vatRateOf, type CartTotals, type ManualDiscount } from "../../../services/pricing/totals";
import type { RestaurantSettings } from "../../../services/settings/restaurantSettings";
import { settingsWithSecrets } from "../../../services/settings/settingsSecrets";
import { useRestaurantSettings } from "../../../services/settings/useRestaurantSettings";
import { StaffContext } from "../../../services/staff/staffContext";
import { useOptionalTenant } from "../../../services/tenant/tenantContext";
import { pricedLines, type PosCartLine } from "../cartLines";
import { clearCheckoutBusy, isCheckoutBusy, type CheckoutState } from "../checkoutMachine";
import type { MenuEntry, PosOrderType, StaffMember } from "../checkoutRecords";
import {
  PosCheckout,
  type CheckoutCompletion,
  type CheckoutCustomer,
  type CheckoutSettings,
  type CheckoutSnapshot,
  type CheckoutUi,
  type ToastKind,
} from "./checkoutRun";
import { realCheckoutServices } from "./checkoutServices";
import "./checkout.css";
import { startPendingOrderUpdates } from "../../../services/sale/pendingOrderUpdates";
import { QrPaymentDialog } from "./QrPaymentDialog";
import { markCustomerField } from "./markCustomerField";
import { newPaymentDialogState, paymentDialogReducer } from "./paymentDialogState";

export type { CheckoutCompletion, CheckoutCustomer, CheckoutSnapshot } from "./checkoutRun";

export interface PaymentDialogProps {
  open: boolean;
  cart: PosCartLine[];
  customer: CheckoutCustomer;
  /** The chosen order type; a selected table makes it dine-in. */
  orderType: PosOrderType;
  tableNumber: number | string | null;
  onClose: () => void;
  /** The sale is done: reset the cart, `pos_cart`, customer fields, reward, discounts, type and method. */
  onCompleted: (completion: CheckoutCompletion) => void;

  /** The current menu (ids of products the order may hold); the live products when not given. */
  menu?: readonly MenuEntry[];
  /** The screen's totals (campaigns, coupon and custom discount applied). */
  totals?: CartTotals;
  settings?: Partial<RestaurantSettings> | null;
  tenantId?: string | null;
  staff?: StaffMember | null;
  /** The chosen method id ("cash" by default); held by the screen, shown in its print preview. */
  paymentMethod?: string;
  onPaymentMethodChange?: (method: string) => void;
  coupon?: string;
  onCouponChange?: (coupon: string) => void;
  customDiscount?: ManualDiscount;
  onCustomDiscountChange?: (discount: ManualDiscount) => void;
  /** The campaigns the coupon is matched against, by name. */
  campaigns?: readonly { name?: string | null }[];
  /** The reward chosen in the loyalty box. */
  reward?: EligibleReward | null;
  terminals?: readonly DetectedTerminal[];
  selectedTerminal?: DetectedTerminal | null;
  onSelectTerminal?: (terminal: DetectedTerminal) => void;
  scanningTerminals?: boolean;
  onRescanTerminals?: () => void;
  /** Dine-in without a table: the screen opens its table picker. */
  onOpenTablePicker?: () => void;
  /** A failed payment puts back what the checkout began with. */
  onRestore?: (snapshot: CheckoutSnapshot) => void;
  onNotification?: (message: string, type?: ToastKind) => void;
}

/** A value the screen may hold (value and change given), else held here. */
function useHeld<T>(value: T | undefined, onChange: ((next: T) => void) | undefined, initial: T) {
  const [own, setOwn] = useState<T>(initial);
  const held = value !== undefined && onChange !== undefined;
  const current = held ? value : own;
  const set = (next: T) => {
    if (held) onChange(next);
    else setOwn(next);
  };
  return [current, set] as const;
}

const METHOD_ICONS: Record<string, string> = {
  apple_pay: "",
  google_pay: "🅖",
  paypal: "🅿️",
  klarna: "🛍️",
  stripe: "💳",
  amazon_pay: "🅰️",
};

interface Tile {
  id: string;
  icon: string;
  label: string;
}

function dotClass(status: string): string {
  if (status === "ready") return "is-ready";
  if (status === "needs_driver") return "is-driver";
  return "is-off";
}

export function PaymentDialog(props: PaymentDialogProps) {
  const { t } = useTranslation();
  const tenant = useOptionalTenant();
  const tenantId = props.tenantId ?? tenant?.tenantId ?? "";
  const live = useRestaurantSettings(tenantId);
  const settings = (props.settings ?? live.settings) as Partial<RestaurantSettings>;
  const { products } = useProducts(tenantId);
  const menu = props.menu ?? products;
  const staffRecord = useContext(StaffContext)?.currentStaff ?? null;
  const staff =
    props.staff !== undefined
      ? props.staff
      : staffRecord
        ? { id: staffRecord.id, name: staffRecord.name, role: staffRecord.role }
        : null;

  const [method, setMethod] = useHeld(props.paymentMethod, props.onPaymentMethodChange, "cash");
  const [coupon, setCoupon] = useHeld(props.coupon, props.onCouponChange, "");
  const [discount, setDiscount] = useHeld<ManualDiscount>(
    props.customDiscount,
    props.onCustomDiscountChange,
    {
      type: "fixed",
      value: "",
    },
  );
  const rewardId = props.reward?.id ?? null;
  const [dialog, dispatch] = useReducer(paymentDialogReducer, rewardId, newPaymentDialogState);
  const { split, summary, confirmed, reopened, qrOrder, installing } = dialog;
  if (dialog.confirmedFor !== rewardId) dispatch({ type: "reward", rewardId });
  const [state, setState] = useState<CheckoutState>("idle");
  // The Teya keys with their secrets read back from the vault: only those say whether Teya can run.
  const [secretSettings, setSecretSettings] = useState<Partial<RestaurantSettings> | null>(null);

  const notifyRef = useRef(props.onNotification);
  useEffect(() => {
    notifyRef.current = props.onNotification;
  });
  // The run's texts follow the interface language at the moment they are shown.
  const [checkout] = useState(
    () =>
      new PosCheckout(realCheckoutServices((key, values) => translateIn(effectiveLanguage(), key, values))),
  );
  useEffect(() => checkout.subscribe(setState), [checkout]);
  // Leaving the screen: no checkout is running any more, and an unpaid kept order is withdrawn.
  useEffect(
    () => () => {
      clearCheckoutBusy();
      void checkout.abandon();
    },
    [checkout],
  );
  useEffect(() => startPendingOrderUpdates(), []);
  // A cleared cart abandons the sale.
  const cartEmpty = props.cart.length === 0;
  useEffect(() => {
    if (cartEmpty) void checkout.abandon();
  }, [cartEmpty, checkout]);

  const settingsText = JSON.stringify(settings);
  useEffect(() => {
    let current = true;
    settingsWithSecrets(settings as RestaurantSettings).then(
      (withSecrets) => current && setSecretSettings(withSecrets),
      () => current && setSecretSettings(null),
    );
    return () => {
      current = false;
    };
    // Read again only when the record changed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [settingsText]);

  const visible = props.open || reopened;
  const methods = useMemo<PaymentMethod[]>(() => {
    if (!visible) return [];
    try {
      return paymentMethodService.getAvailablePaymentMethods();
    } catch {
      return [];
    }
    // The list follows the settings record.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [visible, settingsText]);

  const totals =
    props.totals ??
    posTotals({
      lines: pricedLines(props.cart),
      campaigns: [],
      coupon,
      manual: discount,
      settings,
    });

  const notify = (message: string, type: ToastKind) => {
    if (notifyRef.current) notifyRef.current(message, type);
    else if (type === "error") window.alert(message);
  };

  const teyaReady = isTeyaConfigured(secretSettings);
  const terminal = props.selectedTerminal ?? null;
  const terminalEnabled = settings.terminalEnabled === true;
  const tiles: Tile[] = [
    { id: "cash", icon: "💵", label: t("posCheckout.cash") },
    { id: "qr", icon: "📱", label: t("posCheckout.qr") },
    ...(teyaReady ? [{ id: "teya", icon: "🏦", label: t("posCheckout.teya") }] : []),
    ...methods.map((m) => ({ id: m.id, icon: METHOD_ICONS[m.id] ?? "💳", label: m.name })),
    ...(terminalEnabled && terminal ? [{ id: "card", icon: "💳", label: t("posCheckout.card") }] : []),
  ];

  const busy = isCheckoutBusy(state);
  const teyaChosen = !split && method === "teya";
  const blocked = !split && ((method === "card" && !terminal) || (method === "teya" && !teyaReady));

  const close = () => {
    dispatch({ type: "closed" });
    props.onClose();
  };

  const ui: CheckoutUi = {
    notify,
    closeDialog: close,
    reopenDialog: () => dispatch({ type: "reopen" }),
    openTablePicker: () => {
      close();
      props.onOpenTablePicker?.();
    },
    showCustomerField: (field) => {
      close();
      // After the dialog has gone, so the field is reachable and takes the focus.
      requestAnimationFrame(() => markCustomerField(field));
    },
    openQrPayment: (order) => dispatch({ type: "qr", order }),
    completed: (completion) => {
      dispatch({ type: "completed" });
      props.onClose();
      props.onCompleted(completion);
    },
    restore: (snapshot) => props.onRestore?.(snapshot),
  };

  const pay = () => {
    const current = { ...settings, ...(secretSettings ?? {}) } as CheckoutSettings;
    void checkout.run(
      {
        cart: props.cart,
        menu,
        customer: props.customer,
        orderType: props.orderType,
        tableNumber: props.tableNumber,
        totals,
        coupon,
        methodId: method,
        // No legs reported yet counts as nothing paid: "Left to pay", never the tile's method.
        split: split ? (summary ?? summarizeLegs([], totals.total)) : null,
        reward: props.reward ?? null,
        rewardConfirmed: confirmed,
        selectedTerminal: terminal,
        settings: current,
        tenantId,
        staff,
      },
      ui,
    );
  };

  const cancel = () => {
    void checkout.abandon();
    close();
  };

  const installDriver = async (chosen: DetectedTerminal) => {
    dispatch({ type: "installing", on: true });
    try {
      await installHardwareDriver({
        deviceData: {
          vendor_id: chosen.vendorId,
          product_id: chosen.productId,
          product_name: chosen.name,
          device_type: "payment_terminal",
          connection_type: chosen.connection,
        },
      });
      notify(t("posCheckout.driverInstalled"), "success");
      props.onRescanTerminals?.();
    } catch {
      notify(t("posCheckout.driverFailed"), "error");
    } finally {
      dispatch({ type: "installing", on: false });
    }
  };

  const couponText = coupon.trim().toLowerCase();
  const couponFound =
    couponText === "" ||
    (props.campaigns
      ? props.campaigns.some((c) => (c.name ?? "").trim().toLowerCase() === couponText)
      : totals.couponDiscount > 0);

  const methodLine = (() => {
    if (method === "pay_at_exit") return t("posCheckout.payAtExit");
    if (method === "cash") return t("posCheckout.cashPayment");
    if (method === "teya") return t("posCheckout.teyaPayment");
    if (method === "card" && terminal) return t("posCheckout.terminalNamed", { name: terminal.name });
    return (
      tiles.find((tile) => tile.id === method && tile.id !== "card")?.label ?? t("posCheckout.paymentMethod")
    );
  })();

  const row = (label: string, amount: number, negative = false): ReactNode => (
    <>
      <dt>{label}</dt>
      <dd>{(negative ? "-" : "") + formatMoney(amount)}</dd>
    </>
  );

  const terminals = props.terminals ?? [];
  const title = t("posCheckout.title");
  return (
    <>
      {visible ? (
        <div className="cvl-modal-backdrop" role="presentation">
          <div className="cvl-modal cvl-checkout" role="dialog" aria-modal="true" aria-label={title}>
            <button
              type="button"
              className="cvl-modal-close"
              aria-label={t("posCheckout.close")}
              disabled={busy}
              onClick={cancel}
            >
              ×
            </button>
            <h2 className="cvl-checkout-title">{title}</h2>
            <div className="cvl-checkout-body">
              {terminals.length > 0 ? (
                <section className="cvl-checkout-section" aria-label={t("posCheckout.terminals")}>
                  <h3>
                    {t("posCheckout.terminals")}
                    {props.scanningTerminals ? " (" + t("posCheckout.scanning") + ")" : ""}
                  </h3>
                  <ul className="cvl-checkout-terminals">
                    {terminals.map((item) => (
                      <li key={item.id}>
                        <button
                          type="button"
                          className={"cvl-checkout-terminal" + (terminal?.id === item.id ? " is-chosen" : "")}
                          aria-pressed={terminal?.id === item.id}
                          onClick={() => props.onSelectTerminal?.(item)}
                        >
                          <span className={"cvl-checkout-dot " + dotClass(item.status)} aria-hidden="true" />
                          <span className="cvl-checkout-terminal-name">{item.name}</span>
                          <small>
                            {item.connection} · {statusLabel(item.status, t)}
                            {item.offlineMode
                              ? " · " + t("posCheckout.offline") + ": " + formatMoney(item.offlineLimit)
                              : ""}
                          </small>
                        </button>
                      </li>
                    ))}
                  </ul>
                  {terminal && terminal.status === "needs_driver" ? (
                    <div className="cvl-checkout-driver" role="status">
                      <strong>{t("posCheckout.driverRequired")}</strong>
                      <span>
                        {t("posCheckout.installDriverFor")} {terminal.name}
                      </span>
                      <button
                        type="button"
                        className="cvl-button cvl-button--dark"
                        disabled={installing}
                        onClick={() => void installDriver(terminal)}
                      >
                        {t("posCheckout.installDriver")}
                      </button>
                    </div>
                  ) : null}
                </section>
              ) : null}

              <section className="cvl-checkout-section" aria-label={t("posCheckout.methods")}>
                <h3>{t("posCheckout.methods")}</h3>
                <label className="cvl-checkout-toggle">
                  <input
                    type="checkbox"
                    checked={split}
                    onChange={(e) => dispatch({ type: "split", on: e.target.checked })}
                  />
                  <span>
                    <strong>{t("posCheckout.splitBill")}</strong>
                    <small>{t("posCheckout.splitHint")}</small>
                  </span>
                </label>
                {split ? (
                  <SplitTenderEditor
                    total={totals.total}
                    onChange={(_, s) => dispatch({ type: "legs", summary: s })}
                  />
                ) : (
                  <div
                    className="cvl-checkout-methods"
                    role="radiogroup"
                    aria-label={t("posCheckout.methods")}
                  >
                    {tiles.map((tile) => (
                      <button
                        key={tile.id}
                        type="button"
                        role="radio"
                        aria-checked={method === tile.id}
                        data-method={tile.id}
                        className={"cvl-checkout-method" + (method === tile.id ? " is-chosen" : "")}
                        onClick={() => setMethod(tile.id)}
                      >
                        <span className="cvl-checkout-method-icon" aria-hidden="true">
                          {tile.icon}
                        </span>
                        {tile.label}
                      </button>
                    ))}
                  </div>
                )}
              </section>

              <section className="cvl-checkout-section" aria-label={t("posCheckout.couponSection")}>
                <h3>{t("posCheckout.couponSection")}</h3>
                <div className="cvl-checkout-discounts">
                  <label className="cvl-field">
                    {t("posCheckout.couponLabel")}
                    <input
                      name="coupon"
                      value={coupon}
                      placeholder={t("posCheckout.couponPlaceholder")}
                      onChange={(e) => setCoupon(e.target.value)}
                    />
                    {!couponFound ? (
                      <small className="cvl-checkout-nomatch">{t("posCheckout.couponNone")}</small>
                    ) : null}
                  </label>
                  <div className="cvl-field">
                    {t("posCheckout.customDiscount")}
                    <div className="cvl-checkout-custom">
                      <div
                        className="cvl-checkout-kind"
                        role="radiogroup"
                        aria-label={t("posCheckout.customDiscount")}
                      >
                        {(
                          [
                            ["fixed", "£", "posCheckout.fixedAmount"],
                            ["percentage", "%", "posCheckout.percentage"],
                          ] as const
                        ).map(([kind, sign, label]) => (
                          <button
                            key={kind}
                            type="button"
                            role="radio"
                            aria-checked={discount.type === kind}
                            aria-label={t(label)}
                            className={discount.type === kind ? "is-chosen" : ""}
                            onClick={() => setDiscount({ ...discount, type: kind })}
                          >
                            {sign}
                          </button>
                        ))}
                      </div>
                      <input
                        name="customDiscount"
                        inputMode="decimal"
                        aria-label={t("posCheckout.amount")}
                        value={String(discount.value ?? "")}
                        placeholder="0.00"
                        onChange={(e) => {
                          const accepted = acceptLegAmountText(e.target.value);
                          if (accepted !== null) setDiscount({ ...discount, value: accepted });
                        }}
                      />
                    </div>
                  </div>
                </div>
              </section>

              <section className="cvl-checkout-summary" aria-label={t("posCheckout.totalAmount")}>
                <dl>
                  {row(t("posCheckout.subtotal"), totals.subtotal)}
                  {totals.campaignDiscount > 0
                    ? row(t("posCheckout.campaignDiscount"), totals.campaignDiscount, true)
                    : null}
                  {totals.couponDiscount > 0
                    ? row(t("posCheckout.couponDiscount"), totals.couponDiscount, true)
                    : null}
                  {totals.manualDiscount > 0
                    ? row(t("posCheckout.customDiscount"), totals.manualDiscount, true)
                    : null}
                  {settings.showVAT
                    ? row(t("posCheckout.tax") + " (" + vatRateOf(settings) + "%):", totals.tax)
                    : null}
                  <dt className="cvl-checkout-total">{t("posCheckout.totalAmount")}</dt>
                  <dd className="cvl-checkout-total" data-testid="checkout-total">
                    {formatMoney(totals.total)}
                  </dd>
                </dl>
                <p className="cvl-checkout-methodline">{split ? t("posCheckout.splitBill") : methodLine}</p>
              </section>

              {props.reward ? (
                <label className="cvl-checkout-toggle cvl-checkout-reward">
                  <input
                    type="checkbox"
                    checked={confirmed}
                    onChange={(e) => dispatch({ type: "confirm", confirmed: e.target.checked })}
                  />
                  <span>
                    <strong>{t("posCheckout.confirmReward")}</strong>
                    <small>{t("posCheckout.confirmRewardHint")}</small>
                  </span>
                </label>
              ) : null}
            </div>
            <div className="cvl-checkout-buttons">
              <button type="button" className="cvl-button cvl-button--ghost" disabled={busy} onClick={cancel}>
                {t("posCheckout.cancel")}
              </button>
              <button
                type="button"
                className="cvl-button cvl-button--primary cvl-checkout-pay"
                disabled={busy || blocked}
                onClick={pay}
              >
                {busy
                  ? teyaChosen
                    ? t("posCheckout.waitingTerminal")
                    : t("posCheckout.processing")
                  : t("posCheckout.processPayment")}
              </button>
            </div>
            {busy && teyaChosen ? (
              <p className="cvl-checkout-teya" role="status">
                {t("posCheckout.waitingTeya")}
              </p>
            ) : null}
          </div>
        </div>
      ) : null}
      {qrOrder ? (
        <QrPaymentDialog
          order={qrOrder}
          tenantId={tenantId}
          notify={notify}
          onClose={() => dispatch({ type: "qr", order: null })}
        />
      ) : null}
    </>
  );
}

function statusLabel(status: string, t: (key: string) => string): string {
  if (status === "ready") return t("posCheckout.ready");
  if (status === "needs_driver") return t("posCheckout.needsDriver");
  return t("posCheckout.unavailable");
}
