// The alert strip over the station: a new online order or reservation, heard
// through the hub or found by the polls, glows the screen edge, shows a
// banner, sounds and raises a desktop notification.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { usePolledQuery } from "../../../clients/cloud/usePolledQuery";
import { useTranslation } from "../../../i18n/useTranslation";
import { realtimeGateway } from "../../../clients/hub/realtimeGateway";
import { ordersService } from "../../orders/ordersService";
import { useRestaurantSettings } from "../../settings/useRestaurantSettings";
import { reservationService } from "../../tables/reservationService";
import { useOptionalTenant } from "../../tenant/tenantContext";
import {
  alertFlags,
  FLASH_MS,
  IncomingAlertTracker,
  newestOrdersUntilSeen,
  ORDERS_POLL_LIMIT,
  ORDERS_POLL_MS,
  playAlertSound,
  pushAlert,
  RESERVATIONS_POLL_LIMIT,
  RESERVATIONS_POLL_MS,
  showDesktopNotification,
  type AlertTexts,
  type IncomingAlert,
} from "./incomingAlerts";
import "./incomingAlerts.css";

/** Feeds each new poll answer to `handle`; the first answer only goes to `seed`. */
function usePollFeed<T>(data: T[] | undefined, seed: (list: T[]) => void, handle: (list: T[]) => void): void {
  const seeded = useRef(false);
  useEffect(() => {
    if (data === undefined) return;
    if (!seeded.current) {
      seeded.current = true;
      seed(data);
    } else handle(data);
  }, [data, seed, handle]);
}

// The shell hands over its notify as well; the alerts show their own banner.
export function PosIncomingAlertsHost() {
  const { t } = useTranslation();
  const tenantId = useOptionalTenant()?.tenantId || "";
  const active = tenantId !== "";
  const { settings } = useRestaurantSettings(active ? tenantId : "");
  const flags = alertFlags(settings);
  const flagsRef = useRef(flags);
  const texts: AlertTexts = useMemo(
    () => ({
      newOrder: t("incomingAlerts.newOrder"),
      newReservation: t("incomingAlerts.newReservation"),
      guest: t("incomingAlerts.guest"),
      guests: t("incomingAlerts.guests"),
      online: t("incomingAlerts.online"),
    }),
    [t],
  );
  const textsRef = useRef(texts);
  // The hub and poll handlers read the latest switches and words.
  useEffect(() => {
    flagsRef.current = flags;
    textsRef.current = texts;
  });

  const [tracker] = useState(() => new IncomingAlertTracker());
  const [alerts, setAlerts] = useState<IncomingAlert[]>([]);
  const [flashing, setFlashing] = useState(false);
  const flashTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (flashTimer.current !== null) clearTimeout(flashTimer.current);
    },
    [],
  );

  const raise = useCallback((alert: IncomingAlert | null) => {
    if (!alert) return;
    setAlerts((list) => pushAlert(list, alert));
    if (flashTimer.current !== null) clearTimeout(flashTimer.current);
    setFlashing(true);
    flashTimer.current = setTimeout(() => {
      flashTimer.current = null;
      setFlashing(false);
    }, FLASH_MS);
    const current = flagsRef.current;
    if (current.soundEnabled) void playAlertSound();
    if (current.desktopNotifications) void showDesktopNotification(alert.title, alert.body);
  }, []);

  const newOrder = useCallback(
    (record: unknown) => {
      if (flagsRef.current.notifyOnNewOrder) raise(tracker.order(record, textsRef.current));
    },
    [raise, tracker],
  );
  const newReservation = useCallback(
    (record: unknown) => {
      if (flagsRef.current.notifyOnReservation) raise(tracker.reservation(record, textsRef.current));
    },
    [raise, tracker],
  );

  useEffect(() => {
    if (!active) return;
    return realtimeGateway.subscribe(tenantId, {
      onOrderCreated: newOrder,
      onReservationCreated: newReservation,
    });
  }, [active, tenantId, newOrder, newReservation]);

  const { data: orders } = usePolledQuery(
    active ? "incoming-alerts:orders:" + tenantId : "",
    (signal) =>
      newestOrdersUntilSeen(
        (cursor) => ordersService.getOrdersPage(tenantId, { limit: ORDERS_POLL_LIMIT, cursor, signal }),
        tracker,
      ),
    { intervalMs: ORDERS_POLL_MS },
  );
  const { data: reservations } = usePolledQuery(
    active ? "incoming-alerts:reservations:" + tenantId : "",
    (signal) => reservationService.getReservations(tenantId, RESERVATIONS_POLL_LIMIT, signal),
    { intervalMs: RESERVATIONS_POLL_MS },
  );
  usePollFeed(
    orders,
    useCallback((list: unknown[]) => tracker.seedOrders(list), [tracker]),
    useCallback((list: unknown[]) => list.forEach(newOrder), [newOrder]),
  );
  usePollFeed(
    reservations,
    useCallback((list: unknown[]) => tracker.seedReservations(list), [tracker]),
    useCallback((list: unknown[]) => list.forEach(newReservation), [newReservation]),
  );

  if (!flashing && alerts.length === 0) return null;
  const newest = alerts[0];
  const others = alerts.length - 1;
  return (
    <>
      <div
        className={"cvl-alert-strip" + (flashing ? " cvl-alert-strip--flashing" : "")}
        data-testid="incoming-alert-strip"
        aria-hidden="true"
      >
        <span className="cvl-alert-strip__dot" />
      </div>
      {newest && (
        <div
          className="cvl-alert-banner"
          role="status"
          aria-live="polite"
          data-testid="incoming-alert-banner"
        >
          <span className="cvl-alert-banner__icon" aria-hidden="true">
            {newest.kind === "order" ? "🛍️" : "📅"}
          </span>
          <div className="cvl-alert-banner__text">
            <strong className="cvl-alert-banner__title">{newest.title}</strong>
            <span className="cvl-alert-banner__body" title={newest.body}>
              {newest.body}
            </span>
            {others > 0 && (
              <span className="cvl-alert-banner__more">{t("incomingAlerts.more", { count: others })}</span>
            )}
          </div>
          <div className="cvl-alert-banner__actions">
            {alerts.length > 1 && (
              <button type="button" className="cvl-button cvl-button--ghost" onClick={() => setAlerts([])}>
                {t("incomingAlerts.clearAll")}
              </button>
            )}
            <button
              type="button"
              className="cvl-icon-button"
              aria-label={t("incomingAlerts.close")}
              onClick={() => setAlerts((list) => list.filter((a) => a.id !== newest.id))}
            >
              ✕
            </button>
          </div>
        </div>
      )}
    </>
  );
}
