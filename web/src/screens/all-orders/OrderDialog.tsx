// One order in full, with its four actions: status, reprint, editing the
// items of an order the kitchen has not started, and recording a refund.
import { useState } from "react";
import { BackendError } from "../../clients/cloud/backendRequest";
import { isInsideHost } from "../../clients/host/bridge";
import { openCashDrawer } from "../../clients/host/commands";
import { useTranslation } from "../../i18n/useTranslation";
import type { Notify } from "../../services/notify/useNotifications";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { ordersService } from "../../services/orders/ordersService";
import { updateOrderStatus } from "../../services/orders/updateOrderStatus";
import { formatMoney } from "../../lib/round2";
import { formatPaymentMethodLabel, printReceipt } from "../../services/printing/printReceipt";
import { readStoredPrintSettings } from "../../services/printing/printSettings";
import { printKitchenOrderUpdate } from "../../services/printing/tickets";
import {
  canRefund,
  editLinesOf,
  editTotal,
  linesToSave,
  numberOf,
  ORDER_STATUSES,
  orderAfterRefund,
  orderTitle,
  orderTotalOf,
  receiptRecordOf,
  statusOf,
  type EditLine,
} from "./allOrdersRules";
import { EditItemsSection } from "./EditItemsSection";
import { RefundForm, type RefundRequest } from "./RefundForm";
import { StatusBadge } from "./StatusBadge";
import { useOrderTexts } from "./orderTexts";

export interface OrderDialogProps {
  tenantId: string;
  order: AppOrder;
  notify: Notify;
  onChanged: (order: AppOrder) => void;
  onClose: () => void;
}

function failureText(e: unknown, notFound: string, fallback: string): string {
  if (e instanceof BackendError && e.status === 404) return notFound;
  const message = e instanceof Error ? e.message : typeof e === "string" ? e : "";
  return message || fallback;
}

/** The drawer opens on the receipt printer's port; a drawer that does not open never undoes the refund. */
async function openDrawerForRefund(): Promise<void> {
  if (!isInsideHost()) return;
  let port: unknown;
  try {
    port = readStoredPrintSettings()?.receiptPrinterPort;
  } catch {
    // Unreadable settings: the host's default port.
  }
  try {
    await openCashDrawer(typeof port === "string" && port !== "" ? { printerPort: port } : {});
  } catch {
    // The refund is recorded; staff open the drawer by hand.
  }
}

export function OrderDialog({ tenantId, order, notify, onChanged, onClose }: OrderDialogProps) {
  const { t } = useTranslation();
  const texts = useOrderTexts();
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [editLines, setEditLines] = useState<EditLine[] | null>(null);
  const [refunding, setRefunding] = useState(false);
  const [refundError, setRefundError] = useState<string | null>(null);
  const id = String(order.id ?? "");
  const status = statusOf(order);
  const refunded = numberOf(order.refunded_amount) ?? 0;

  const changeStatus = async (next: string) => {
    if (busy || next === status) return;
    if (next === "cancelled" && !window.confirm(t("allOrders.dialog.confirmCancel"))) return;
    setBusy(true);
    setMessage(null);
    const done = await updateOrderStatus(tenantId, id, next);
    setBusy(false);
    if (done) onChanged({ ...order, status: next });
    else setMessage(t("allOrders.dialog.statusFailed"));
  };

  const print = async () => {
    setBusy(true);
    // A reprint is asked for by hand, so the automatic-printing switches do not hold it back.
    const printed = await printReceipt(receiptRecordOf(order), tenantId, { force: true });
    setBusy(false);
    if (!printed) notify(t("allOrders.dialog.printFailed"), "error");
  };

  const startEditing = () => {
    setMessage(null);
    if (status !== "pending") setMessage(t("allOrders.edit.blocked"));
    else setEditLines(editLinesOf(order));
  };

  const save = async () => {
    if (!editLines) return;
    const lines = linesToSave(editLines);
    if (lines.length === 0) {
      setMessage(t("allOrders.edit.keepOne"));
      return;
    }
    setBusy(true);
    setMessage(null);
    try {
      const answer = await ordersService.replaceItems(tenantId, id, lines);
      const next = answer ?? order;
      onChanged(next);
      setEditLines(null);
      await printKitchenOrderUpdate(next, tenantId);
    } catch (e) {
      setMessage(failureText(e, t("allOrders.edit.notAvailable"), t("allOrders.edit.failed")));
    } finally {
      setBusy(false);
    }
  };

  const refund = async ({ amount, reason, method }: RefundRequest) => {
    setBusy(true);
    setRefundError(null);
    try {
      const answer = await ordersService.refundOrder(tenantId, id, {
        amount,
        reason: reason === "" ? undefined : reason,
        method,
        cancelOrder: true,
      });
      if (method === "cash") await openDrawerForRefund();
      onChanged(orderAfterRefund(order, answer, reason, new Date()));
      setRefunding(false);
      notify(t(method === "cash" ? "allOrders.refund.cashDone" : "allOrders.refund.cardDone"), "success");
    } catch (e) {
      setRefundError(failureText(e, t("allOrders.refund.notAvailable"), t("allOrders.refund.failed")));
    } finally {
      setBusy(false);
    }
  };

  const editing = editLines !== null;
  return (
    <div
      className="cvl-bo-overlay"
      role="dialog"
      aria-modal="true"
      aria-label={"#" + orderTitle(order)}
      onClick={(e) => e.target === e.currentTarget && !busy && onClose()}
    >
      <div className="cvl-bo-dialog cvl-ao-dialog" data-order-id={id}>
        <div className="cvl-bo-spread">
          <h2>#{orderTitle(order)}</h2>
          <div className="cvl-bo-row">
            <StatusBadge status={status} />
            {order.payment_received === true && (
              <span className="cvl-ao-badge cvl-ao-tone-green">{t("allOrders.dialog.paid")}</span>
            )}
            <button
              type="button"
              className="cvl-bo-button cvl-bo-small"
              aria-label={t("allOrders.close")}
              disabled={busy}
              onClick={onClose}
            >
              ✕
            </button>
          </div>
        </div>
        <p className="cvl-bo-muted cvl-ao-meta">
          {texts.typeLabel(order)} · {texts.createdTime(order)} · {texts.customer(order)}
        </p>

        {editing ? (
          <>
            <EditItemsSection
              tenantId={tenantId}
              lines={editLines}
              onChange={(lines) => {
                setEditLines(lines);
                setMessage(null);
              }}
              disabled={busy}
            />
            <div className="cvl-bo-spread cvl-ao-total">
              <span>{t("allOrders.dialog.total")}</span>
              <strong>{formatMoney(editTotal(editLines))}</strong>
            </div>
          </>
        ) : (
          <>
            <ul className="cvl-ao-items">
              {order.items.map((item, i) => {
                const line = item as unknown as Record<string, unknown>;
                const amount = numberOf(line.line_total) ?? numberOf(line.unit_price) ?? 0;
                return (
                  <li key={i} className="cvl-bo-spread">
                    <span>
                      {String(numberOf(line.quantity) ?? 1)}×{" "}
                      {String(line.product_name ?? line.name ?? "Item")}
                      {item.modifications.length > 0 && (
                        <span className="cvl-bo-muted"> · {item.modifications.join(", ")}</span>
                      )}
                      {typeof line.notes === "string" && line.notes !== "" && (
                        <span className="cvl-bo-muted"> · {line.notes}</span>
                      )}
                    </span>
                    <span>{formatMoney(amount)}</span>
                  </li>
                );
              })}
            </ul>
            <div className="cvl-bo-spread cvl-ao-total">
              <span>{t("allOrders.dialog.total")}</span>
              <strong>{formatMoney(orderTotalOf(order))}</strong>
            </div>
            <p>
              {t("allOrders.dialog.payment")}:{" "}
              {order.payment_method ? formatPaymentMethodLabel(order.payment_method) : "—"}
            </p>
            {refunded > 0 && (
              <p className="cvl-ao-refunded">
                {t("allOrders.dialog.refunded")}: {formatMoney(refunded)}
                {order.refund_status ? " (" + String(order.refund_status) + ")" : ""}
                {order.refund_reason ? " · " + String(order.refund_reason) : ""}
              </p>
            )}
          </>
        )}

        {message && (
          <p className="cvl-bo-error" role="alert">
            {message}
          </p>
        )}

        {editing ? (
          <div className="cvl-bo-row">
            <button type="button" className="cvl-bo-button cvl-bo-primary" disabled={busy} onClick={save}>
              {t("allOrders.edit.save")}
            </button>
            <button
              type="button"
              className="cvl-bo-button"
              disabled={busy}
              onClick={() => {
                setEditLines(null);
                setMessage(null);
              }}
            >
              {t("allOrders.back")}
            </button>
          </div>
        ) : refunding ? (
          <RefundForm
            order={order}
            busy={busy}
            error={refundError}
            onConfirm={refund}
            onBack={() => setRefunding(false)}
          />
        ) : (
          <div className="cvl-bo-row cvl-ao-actions">
            <label className="cvl-bo-row">
              {t("allOrders.dialog.status")}
              <select
                name="order-status"
                value={status}
                disabled={busy}
                onChange={(e) => void changeStatus(e.target.value)}
              >
                {!(ORDER_STATUSES as readonly string[]).includes(status) && (
                  <option value={status}>{texts.statusLabel(status)}</option>
                )}
                {ORDER_STATUSES.map((s) => (
                  <option key={s} value={s}>
                    {texts.statusLabel(s)}
                  </option>
                ))}
              </select>
            </label>
            <button type="button" className="cvl-bo-button" disabled={busy} onClick={print}>
              {t("allOrders.dialog.print")}
            </button>
            <button type="button" className="cvl-bo-button" disabled={busy} onClick={startEditing}>
              {t("allOrders.dialog.editItems")}
            </button>
            {canRefund(order) && (
              <button
                type="button"
                className="cvl-bo-button"
                disabled={busy}
                onClick={() => {
                  setMessage(null);
                  setRefundError(null);
                  setRefunding(true);
                }}
              >
                {t("allOrders.dialog.refund")}
              </button>
            )}
            {status !== "cancelled" && (
              <button
                type="button"
                className="cvl-bo-button cvl-bo-danger"
                disabled={busy}
                onClick={() => void changeStatus("cancelled")}
              >
                {t("allOrders.dialog.cancelOrder")}
              </button>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
