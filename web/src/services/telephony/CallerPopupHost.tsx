// The caller dialog: for each incoming call, the matching customer's card
// (or "Unknown Customer"), with "Repeat Last Order" for the point of sale.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { formatMoney } from "../../lib/round2";
import { callEventHub, type CallEventHub } from "./callEventHub";
import { favouriteProductsText, lastOrderText, shortDateTime } from "./callerCard";
import { lookupCaller, type CallerCustomer } from "./callerLookup";
import { normalizePhoneNumber } from "./phoneNumbers";
import type { CallEvent } from "./types";
import "./communication.css";

export const POPUP_LIMIT = 3;

interface CallerDialog {
  callId: string;
  phoneNumber: string;
  state: "looking" | "unknown" | "known";
  customer: CallerCustomer | null;
}

export interface CallerPopupHostProps {
  tenantId: string | null;
  hub?: CallEventHub;
  lookup?: (tenantId: string, phoneNumber: string) => Promise<CallerCustomer | null>;
  /** After "Repeat Last Order" went out (the shell opens the point of sale). */
  onRepeatLastOrder?: () => void;
}

export function CallerPopupHost({
  tenantId,
  hub = callEventHub,
  lookup = (tenant, phone) => lookupCaller(tenant, phone),
  onRepeatLastOrder,
}: CallerPopupHostProps) {
  const { t } = useTranslation();
  const [dialogs, setDialogs] = useState<CallerDialog[]>([]);
  // The newest props without re-subscribing on every render.
  const latest = useRef({ tenantId, lookup });
  useEffect(() => {
    latest.current = { tenantId, lookup };
  });

  useEffect(() => {
    const update = (callId: string, patch: Partial<CallerDialog>) =>
      setDialogs((list) => list.map((d) => (d.callId === callId ? { ...d, ...patch } : d)));
    return hub.onIncomingCall((event: CallEvent) => {
      const phoneNumber = normalizePhoneNumber(event.phoneNumber) || event.phoneNumber;
      const callId = event.callId || event.eventId;
      const { tenantId: tenant, lookup: find } = latest.current;
      setDialogs((list) =>
        [
          { callId, phoneNumber, state: tenant ? "looking" : "unknown", customer: null } as CallerDialog,
          ...list.filter((d) => d.callId !== callId),
        ].slice(0, POPUP_LIMIT),
      );
      if (!tenant) return;
      find(tenant, phoneNumber).then(
        (customer) => update(callId, customer ? { state: "known", customer } : { state: "unknown" }),
        () => update(callId, { state: "unknown" }),
      );
    });
  }, [hub]);

  const close = (callId: string) => setDialogs((list) => list.filter((d) => d.callId !== callId));

  if (dialogs.length === 0) return null;
  return (
    <div className="cvl-caller-stack">
      {dialogs.map((dialog) => (
        <section
          key={dialog.callId}
          className="cvl-caller"
          role="dialog"
          aria-live="assertive"
          aria-label={
            dialog.state === "known" ? t("communication.incomingCall") : t("communication.callerDialog")
          }
          data-caller-state={dialog.state}
        >
          {dialog.state === "known" && dialog.customer ? (
            <KnownCaller
              dialog={dialog}
              customer={dialog.customer}
              onRepeat={() => {
                const c = dialog.customer as CallerCustomer;
                hub.emitRepeatLastOrder({
                  tenantId: latest.current.tenantId ?? "",
                  customerId: c.id,
                  customerName: c.name,
                  phoneNumber: dialog.phoneNumber,
                  lastOrderId: c.lastOrderId ?? "",
                });
                close(dialog.callId);
                onRepeatLastOrder?.();
              }}
              onClose={() => close(dialog.callId)}
            />
          ) : (
            <>
              <header className="cvl-caller-head">
                <span className="cvl-caller-icon" aria-hidden="true">
                  📞
                </span>
                <div>
                  <h2 className="cvl-caller-title">
                    {dialog.state === "looking"
                      ? t("communication.lookingUp")
                      : t("communication.unknownTitle")}
                  </h2>
                  <p className="cvl-caller-number">{dialog.phoneNumber}</p>
                </div>
              </header>
              {dialog.state === "unknown" && (
                <p className="cvl-caller-note">{t("communication.unknownBody")}</p>
              )}
              <div className="cvl-caller-actions">
                <button
                  type="button"
                  className="cvl-button cvl-button--ghost"
                  onClick={() => close(dialog.callId)}
                >
                  {t("communication.dismiss")}
                </button>
              </div>
            </>
          )}
        </section>
      ))}
    </div>
  );
}

function KnownCaller({
  dialog,
  customer,
  onRepeat,
  onClose,
}: {
  dialog: CallerDialog;
  customer: CallerCustomer;
  onRepeat: () => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const facts: [string, string][] = [
    [t("communication.vip"), customer.vip ? t("communication.yes") : t("communication.no")],
    [t("communication.orders"), String(customer.visits)],
    [t("communication.totalSpend"), formatMoney(customer.totalSpend)],
    [t("communication.points"), String(customer.points)],
    [t("communication.lastVisit"), shortDateTime(customer.lastVisitAt)],
    [t("communication.lastOrder"), lastOrderText(customer)],
    [t("communication.favouriteProducts"), favouriteProductsText(customer.favouriteProducts)],
  ];
  return (
    <>
      <p className="cvl-caller-kicker">{t("communication.incomingCall")}</p>
      <header className="cvl-caller-head">
        <span className="cvl-caller-icon" aria-hidden="true">
          📞
        </span>
        <div>
          <h2 className="cvl-caller-title">
            {customer.name || dialog.phoneNumber}
            {customer.vip && <span className="cvl-caller-vip">{t("communication.vip")}</span>}
          </h2>
          <p className="cvl-caller-number">{dialog.phoneNumber}</p>
        </div>
      </header>
      <dl className="cvl-caller-facts">
        {facts.map(([label, value]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <div className="cvl-caller-actions">
        <button type="button" className="cvl-button cvl-button--primary" onClick={onRepeat}>
          {t("communication.repeatLastOrder")}
        </button>
        <button type="button" className="cvl-button cvl-button--ghost" onClick={onClose}>
          {t("communication.openCustomer")}
        </button>
        <button type="button" className="cvl-button cvl-button--ghost" onClick={onClose}>
          {t("communication.dismiss")}
        </button>
      </div>
    </>
  );
}
