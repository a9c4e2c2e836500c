// Paying an order by QR: a payment link from the cloud shown as a code, the
// order read every 3 s until the payment site marks it paid, then loyalty and
// the receipt with the visit QR. The customer screen shows the code too.
import QRCode from "qrcode";
import { useCallback, useEffect, useState } from "react";
import { usePolling } from "../../../services/catalogue/usePolling";
import { tenantQuery } from "../../../clients/cloud/apiBase";
import { BackendError, backendRequest } from "../../../clients/cloud/backendRequest";
import {
  publishCustomerScreen,
  readCustomerScreen,
  type CustomerScreenPayment,
} from "../../../services/customer-screen/customerScreenChannel";
import { useTranslation } from "../../../i18n/useTranslation";
import { earnLoyaltyForOrder, loyaltyReceiptLines } from "../../../services/loyalty/loyaltyService";
import { formatMoney } from "../../../lib/round2";
import type { QrOrder, ToastKind } from "./checkoutRun";
import { autoPrintPosReceipt } from "./checkoutServices";

export const QR_POLL_MS = 3000;
export const QR_SIZE_PX = 240;

interface PaymentLink {
  url: string;
  amount: number;
  currency: string;
  orderId: string;
}

type Phase =
  | { step: "creating" }
  | { step: "failed"; message: string }
  | { step: "waiting"; link: PaymentLink; image: string }
  | { step: "paid"; link: PaymentLink; image: string };

function readLink(answer: unknown, order: QrOrder): PaymentLink {
  const a = (answer ?? {}) as Record<string, unknown>;
  const amount = Number(a.amount);
  return {
    url: typeof a.url === "string" ? a.url : "",
    amount: Number.isFinite(amount) ? amount : order.total,
    currency: typeof a.currency === "string" && a.currency ? a.currency : "GBP",
    orderId: a.orderId !== undefined && a.orderId !== null ? String(a.orderId) : order.orderId,
  };
}

function showOnCustomerScreen(payment: CustomerScreenPayment | null, tenantId: string): void {
  publishCustomerScreen({ ...readCustomerScreen(), tenantId, payment }, { immediate: true });
}

export function QrPaymentDialog({
  order,
  tenantId,
  onClose,
  notify,
}: {
  order: QrOrder;
  tenantId: string;
  onClose: () => void;
  notify: (message: string, type: ToastKind) => void;
}) {
  const { t } = useTranslation();
  const [phase, setPhase] = useState<Phase>({ step: "creating" });
  const [attempt, setAttempt] = useState(0);

  // Closing takes the code off the customer screen.
  useEffect(() => () => showOnCustomerScreen(null, tenantId), [tenantId]);

  useEffect(() => {
    let current = true;
    (async () => {
      let link: PaymentLink;
      try {
        const answer = await backendRequest<unknown>(
          "/orders/" + encodeURIComponent(order.orderId) + "/payment-link" + tenantQuery(tenantId),
          { method: "POST", tenantId },
        );
        link = readLink(answer, order);
        if (!link.url) throw new Error(t("posCheckout.qrLinkFailed"));
      } catch (error) {
        if (!current) return;
        const message =
          error instanceof BackendError && error.status === 404
            ? t("posCheckout.qrNotAvailable")
            : (error instanceof Error && error.message) || t("posCheckout.qrLinkFailed");
        setPhase({ step: "failed", message });
        return;
      }
      const image = await QRCode.toDataURL(link.url, { width: QR_SIZE_PX, margin: 1 });
      if (!current) return;
      setPhase({ step: "waiting", link, image });
      showOnCustomerScreen({ ...link, status: "awaiting" }, tenantId);
    })();
    return () => {
      current = false;
    };
    // A new attempt ("Try again") asks for a new link.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [attempt, order.orderId, tenantId]);

  const waiting = phase.step === "waiting" ? phase : null;
  const check = useCallback(async () => {
    if (!waiting) return;
    const answer = await backendRequest<Record<string, unknown> | null>(
      "/orders/" + encodeURIComponent(order.orderId) + tenantQuery(tenantId),
      { tenantId },
    ).catch(() => null);
    if (!(answer?.paymentReceived === true || answer?.payment_received === true)) return;
    setPhase({ step: "paid", link: waiting.link, image: waiting.image });
    showOnCustomerScreen({ ...waiting.link, status: "paid" }, tenantId);
    notify(t("posCheckout.qrReceivedToast"), "success");
    const earned = await earnLoyaltyForOrder({
      tenantId,
      orderId: order.orderId,
      orderTotal: order.total,
      customerPhone: order.customerPhone || order.receipt.customer_phone,
      customerName: order.customerName || order.receipt.customer_name,
    });
    await autoPrintPosReceipt(order.receipt, tenantId, {
      visitQr: true,
      loyaltyLines: loyaltyReceiptLines(earned, order.loyaltyLines),
    });
  }, [waiting, order, tenantId, notify, t]);
  usePolling(check, QR_POLL_MS, { enabled: waiting !== null, runAtStart: false });

  const title = t("posCheckout.qrTitle");
  return (
    <div className="cvl-modal-backdrop" role="presentation">
      <div className="cvl-modal cvl-qrpay" role="dialog" aria-modal="true" aria-label={title}>
        <h2 className="cvl-checkout-title">{title}</h2>
        <p className="cvl-qrpay-order">
          {t("posCheckout.qrOrder", { number: order.orderNumber || order.orderId.slice(0, 8) })}
        </p>
        {phase.step === "creating" ? <p className="cvl-qrpay-note">{t("posCheckout.qrCreating")}</p> : null}
        {phase.step === "failed" ? (
          <>
            <p className="cvl-qrpay-error" role="alert">
              {phase.message}
            </p>
            <button
              type="button"
              className="cvl-button cvl-button--primary"
              onClick={() => {
                setPhase({ step: "creating" });
                setAttempt((n) => n + 1);
              }}
            >
              {t("posCheckout.tryAgain")}
            </button>
          </>
        ) : null}
        {phase.step === "waiting" || phase.step === "paid" ? (
          <>
            <img
              className="cvl-qrpay-code"
              src={phase.image}
              width={QR_SIZE_PX}
              height={QR_SIZE_PX}
              alt={phase.link.url}
            />
            <p className="cvl-qrpay-amount">{formatMoney(phase.link.amount)}</p>
            {phase.step === "waiting" ? (
              <>
                <p className="cvl-qrpay-note">{t("posCheckout.qrScan")}</p>
                <p className="cvl-qrpay-wait" aria-live="polite">
                  {t("posCheckout.qrWaiting")}
                </p>
              </>
            ) : (
              <p className="cvl-qrpay-paid" aria-live="polite">
                ✅ {t("posCheckout.qrReceived")}
              </p>
            )}
          </>
        ) : null}
        <div className="cvl-checkout-buttons">
          <button type="button" className="cvl-button" onClick={onClose}>
            {phase.step === "paid" ? t("posCheckout.close") : t("posCheckout.qrCollectLater")}
          </button>
        </div>
      </div>
    </div>
  );
}
