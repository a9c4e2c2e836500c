// The kiosk's dialogs: the table picker, the checkout, and the confirmation
// with its receipt view.
import type { Translation } from "../../i18n/useTranslation";
import { formatMoney, round2 } from "../../lib/round2";
import type { CartTotals } from "../../services/pricing/totals";
import type { KioskCartLine } from "./kioskCart";
import { ESTIMATED_MINUTES, pickableTables, type KioskOrderType, type KioskTable } from "./kioskOrder";
import type { KioskPayment } from "./kioskPayment";
import type { DetectedTerminal } from "../../services/payments";

type T = Translation["t"];

export function KioskTablePicker(props: {
  t: T;
  tables: readonly KioskTable[];
  chosen: number | null;
  onChoose: (n: number) => void;
  onClose: () => void;
}) {
  const { t } = props;
  const free = pickableTables(props.tables);
  return (
    <div className="cvl-modal-backdrop" onClick={(e) => e.target === e.currentTarget && props.onClose()}>
      <div className="cvl-kiosk-dialog" role="dialog" aria-modal="true" aria-label={t("kiosk.picker.title")}>
        <header className="cvl-kiosk-dialog-head">
          <h2>{t("kiosk.picker.title")}</h2>
          <p>{t("kiosk.picker.subtitle")}</p>
        </header>
        <div className="cvl-kiosk-dialog-body">
          {free.length === 0 ? (
            <div className="cvl-kiosk-empty">
              <span aria-hidden="true">🪑</span>
              <strong>{t("kiosk.picker.noneTitle")}</strong>
              <span>{t("kiosk.picker.noneText")}</span>
            </div>
          ) : (
            <div className="cvl-kiosk-table-grid">
              {free.map((table) => (
                <button
                  key={table.id || table.table_number}
                  type="button"
                  className="cvl-kiosk-table"
                  aria-pressed={props.chosen === table.table_number}
                  onClick={() => props.onChoose(table.table_number)}
                >
                  <span aria-hidden="true">🪑</span>
                  <strong>{t("kiosk.tableN", { n: table.table_number })}</strong>
                  <span>{t(table.status === "Empty" ? "kiosk.status.empty" : "kiosk.status.available")}</span>
                  <span>{t("kiosk.picker.seats", { n: table.capacity })}</span>
                </button>
              ))}
            </div>
          )}
        </div>
        <footer className="cvl-kiosk-dialog-foot">
          <span className="cvl-kiosk-note">
            {props.chosen === null
              ? t("kiosk.picker.noTableSelected")
              : t("kiosk.selectedTable", { n: props.chosen })}
          </span>
          <button type="button" className="cvl-button" onClick={props.onClose}>
            {t("kiosk.picker.cancel")}
          </button>
          <button type="button" className="cvl-button cvl-button--primary" onClick={props.onClose}>
            {t("kiosk.picker.confirm")}
          </button>
        </footer>
      </div>
    </div>
  );
}

export function KioskCheckoutDialog(props: {
  t: T;
  cart: readonly KioskCartLine[];
  totals: CartTotals;
  inHost: boolean;
  terminal: DetectedTerminal | null;
  method: "cash" | "card";
  onMethod: (m: "cash" | "card") => void;
  busy: boolean;
  blocked: boolean;
  onPlace: () => void;
  onClose: () => void;
}) {
  const { t, totals } = props;
  const cardSub = props.terminal
    ? t("kiosk.checkoutDialog.terminal", { name: props.terminal.name })
    : props.inHost
      ? t("kiosk.checkoutDialog.cardPayment")
      : t("kiosk.checkoutDialog.notAvailable");
  const chooseCard = () => {
    if (!props.inHost) {
      window.alert(t("kiosk.checkoutDialog.desktopOnly"));
      return;
    }
    props.onMethod("card");
  };
  return (
    <div
      className="cvl-modal-backdrop"
      onClick={(e) => e.target === e.currentTarget && !props.busy && props.onClose()}
    >
      <div
        className="cvl-kiosk-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={t("kiosk.checkoutDialog.title")}
      >
        <header className="cvl-kiosk-dialog-head">
          <h2>{t("kiosk.checkoutDialog.title")}</h2>
          <button
            type="button"
            className="cvl-modal-close"
            aria-label={t("kiosk.picker.cancel")}
            disabled={props.busy}
            onClick={props.onClose}
          >
            ×
          </button>
        </header>
        <div className="cvl-kiosk-dialog-body">
          <h3>{t("kiosk.checkoutDialog.summary")}</h3>
          <ul className="cvl-kiosk-summary">
            {props.cart.map((l, i) => (
              <li key={i}>
                <span>
                  {l.name} x {l.quantity}
                </span>
                <span>{formatMoney(round2(l.price * l.quantity))}</span>
              </li>
            ))}
            <li className="cvl-kiosk-summary-sub">
              <span>{t("kiosk.subtotal")}</span>
              <span>{formatMoney(totals.subtotal)}</span>
            </li>
            {totals.discount > 0 && (
              <li className="cvl-kiosk-discount">
                <span>🎉 {t("kiosk.campaignDiscount")}</span>
                <span>−{formatMoney(totals.discount)}</span>
              </li>
            )}
            <li className="cvl-kiosk-grand">
              <span>{t("kiosk.total")}</span>
              <span>{formatMoney(totals.total)}</span>
            </li>
          </ul>
          <h3>{t("kiosk.checkoutDialog.selectPayment")}</h3>
          <div className="cvl-kiosk-methods">
            <button
              type="button"
              className="cvl-kiosk-method"
              aria-pressed={props.method === "cash"}
              onClick={() => props.onMethod("cash")}
            >
              <span aria-hidden="true">💵</span>
              <strong>{t("kiosk.checkoutDialog.cash")}</strong>
              <span>{t("kiosk.checkoutDialog.cashPayment")}</span>
            </button>
            <button
              type="button"
              className="cvl-kiosk-method"
              aria-pressed={props.method === "card"}
              aria-disabled={!props.inHost}
              onClick={chooseCard}
            >
              <span aria-hidden="true">💳</span>
              <strong>{t("kiosk.checkoutDialog.card")}</strong>
              <span>{cardSub}</span>
              {props.terminal ? (
                <span className="cvl-kiosk-ready">✓ {t("kiosk.checkoutDialog.terminalReady")}</span>
              ) : props.inHost ? (
                <span className="cvl-kiosk-note">{t("kiosk.checkoutDialog.stripePayment")}</span>
              ) : null}
            </button>
          </div>
          {!props.inHost && <p className="cvl-kiosk-warning">⚠️ {t("kiosk.checkoutDialog.desktopOnly")}</p>}
        </div>
        <footer className="cvl-kiosk-dialog-foot">
          <button
            type="button"
            className="cvl-button cvl-button--primary cvl-kiosk-place"
            disabled={props.busy || props.blocked}
            onClick={props.onPlace}
          >
            {props.busy
              ? t("kiosk.checkoutDialog.processing")
              : t("kiosk.checkoutDialog.placeOrder", { total: totals.total.toFixed(2) })}
          </button>
        </footer>
      </div>
    </div>
  );
}

export interface PlacedOrder {
  number: string;
  paymentId: string;
  payment: KioskPayment;
  cart: readonly KioskCartLine[];
  totals: CartTotals;
  orderType: KioskOrderType;
  tableNumber: number | null;
  customerName: string;
  customerPhone: string;
  at: Date;
}

export function KioskConfirmation(props: {
  t: T;
  placed: PlacedOrder;
  showVat: boolean;
  vatRate: number;
  receiptOpen: boolean;
  onReceipt: (open: boolean) => void;
}) {
  const { t, placed } = props;
  return (
    <div className="cvl-modal-backdrop">
      {props.receiptOpen ? (
        <KioskReceipt {...props} />
      ) : (
        <div className="cvl-kiosk-dialog cvl-kiosk-success" role="dialog" aria-modal="true">
          <span className="cvl-kiosk-success-mark" aria-hidden="true">
            ✓
          </span>
          <h2>{t("kiosk.success.title")}</h2>
          <p className="cvl-kiosk-success-number">{t("kiosk.success.number", { n: placed.number })}</p>
          <p>{t("kiosk.success.estimated", { n: ESTIMATED_MINUTES })}</p>
          <p>
            <strong>{t("kiosk.success.wait")}</strong>
          </p>
          <p className="cvl-kiosk-note">{t("kiosk.success.track")}</p>
          <button
            type="button"
            className="cvl-button cvl-button--primary"
            onClick={() => props.onReceipt(true)}
          >
            {t("kiosk.success.viewReceipt")}
          </button>
          <p className="cvl-kiosk-note">{t("kiosk.success.returning")}</p>
        </div>
      )}
    </div>
  );
}

function KioskReceipt(props: {
  t: T;
  placed: PlacedOrder;
  showVat: boolean;
  vatRate: number;
  onReceipt: (open: boolean) => void;
}) {
  const { t, placed } = props;
  const dineIn = placed.orderType === "dine_in";
  return (
    <div
      className="cvl-kiosk-dialog cvl-kiosk-receipt"
      role="dialog"
      aria-modal="true"
      aria-label={t("kiosk.receipt.title")}
    >
      <h2>{t("kiosk.receipt.title")}</h2>
      <div className="cvl-kiosk-receipt-paper">
        <p className="cvl-kiosk-receipt-centre">
          <strong>{t("kiosk.selfService")}</strong>
          <br />
          {t("kiosk.receipt.orderNo", { n: placed.number })}
          <br />
          {placed.at.toLocaleString("en-GB")}
        </p>
        <p>
          {dineIn ? t("kiosk.dineIn") : t("kiosk.takeaway")}
          {dineIn && placed.tableNumber !== null ? " - " + t("kiosk.tableN", { n: placed.tableNumber }) : ""}
        </p>
        {!dineIn && (
          <p>
            {t("kiosk.receipt.customer")} {placed.customerName}
            <br />
            {t("kiosk.receipt.phone")} {placed.customerPhone}
          </p>
        )}
        <ul className="cvl-kiosk-summary">
          {placed.cart.map((l, i) => (
            <li key={i}>
              <span>
                {l.name} x{l.quantity}
                {l.modifications.length > 0 && <small> ({l.modifications.join(", ")})</small>}
              </span>
              <span>{formatMoney(round2(l.price * l.quantity))}</span>
            </li>
          ))}
          <li className="cvl-kiosk-summary-sub">
            <span>{t("kiosk.subtotal")}</span>
            <span>{formatMoney(placed.totals.subtotal)}</span>
          </li>
          {props.showVat && (
            <li>
              <span>{t("kiosk.tax", { rate: props.vatRate })}</span>
              <span>{formatMoney(placed.totals.tax)}</span>
            </li>
          )}
          <li className="cvl-kiosk-grand">
            <span>{t("kiosk.total")}</span>
            <span>{formatMoney(placed.totals.total)}</span>
          </li>
        </ul>
        <p>
          {t("kiosk.receipt.payment", { method: placed.payment.method.toUpperCase() })}
          <br />
          {t("kiosk.receipt.paymentId", { id: placed.paymentId })}
          <br />
          {t("kiosk.success.estimated", { n: ESTIMATED_MINUTES })}
        </p>
        <p className="cvl-kiosk-receipt-centre">{t("kiosk.receipt.thanks")}</p>
      </div>
      <footer className="cvl-kiosk-dialog-foot cvl-kiosk-noprint">
        <button type="button" className="cvl-button" onClick={() => props.onReceipt(false)}>
          {t("kiosk.receipt.close")}
        </button>
        <button type="button" className="cvl-button cvl-button--primary" onClick={() => window.print()}>
          {t("kiosk.receipt.print")}
        </button>
      </footer>
    </div>
  );
}
