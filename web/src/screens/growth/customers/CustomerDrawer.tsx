// One customer's detail in a side drawer: figures, channels, loyalty,
// favourites, recent orders with "Load more", contact and permissions.
import { useEffect, useRef, useState } from "react";
import { growthApi } from "../data/growthApi";
import type { CustomerOrder, GrowthCustomerDetail } from "../data/customerRecords";
import { channelLabel } from "../data/growthRecords";
import { useTranslation } from "../../../i18n/useTranslation";
import { formatMoney } from "../../../lib/round2";
import { ConsentSection } from "./ConsentSection";
import { SegmentBadges } from "./SegmentBadges";
import { appendOrders, lastOrderText } from "./customerRules";

const day = (iso: string | null) => (iso ? iso.slice(0, 10) : "—");

export function CustomerDrawer({
  tenantId,
  customerId,
  onClose,
}: {
  tenantId: string;
  customerId: string;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [detail, setDetail] = useState<GrowthCustomerDetail | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [orders, setOrders] = useState<CustomerOrder[]>([]);
  const [ordersTotal, setOrdersTotal] = useState(0);
  const [ordersPage, setOrdersPage] = useState(1);
  const [loadingMore, setLoadingMore] = useState(false);
  const panel = useRef<HTMLElement>(null);

  useEffect(() => {
    // A drawer shows one customer; another customer gets a drawer of its own (key).
    let live = true;
    growthApi.getCustomer(tenantId, customerId).then(
      (d) => {
        if (!live) return;
        setDetail(d);
        setOrders(d.recentOrders.items);
        setOrdersTotal(d.recentOrders.total);
        setOrdersPage(1);
      },
      (e: unknown) => live && setError(e instanceof Error ? e.message : String(e)),
    );
    return () => {
      live = false;
    };
  }, [tenantId, customerId]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    // The window's capture phase: the shell takes Escape on the document's and stops it there.
    window.addEventListener("keydown", onKey, true);
    panel.current?.focus();
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onClose]);

  const loadMore = async () => {
    setLoadingMore(true);
    try {
      const next = await growthApi.getCustomerOrders(tenantId, customerId, ordersPage + 1);
      setOrders((shown) => appendOrders(shown, next.items));
      setOrdersTotal(next.total);
      setOrdersPage((p) => p + 1);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setLoadingMore(false);
    }
  };

  const last = detail ? lastOrderText(detail.daysSinceLastOrder) : null;
  return (
    <div className="cvl-gc-backdrop" onClick={onClose}>
      <aside
        ref={panel}
        tabIndex={-1}
        role="dialog"
        aria-modal="true"
        aria-label={detail?.displayName ?? t("growthCustomers.unnamed")}
        className="cvl-gc-drawer"
        data-testid="customer-drawer"
        onClick={(e) => e.stopPropagation()}
      >
        <div className="cvl-bo-spread">
          <h3>{detail ? (detail.displayName ?? t("growthCustomers.unnamed")) : t("growth.loading")}</h3>
          <button
            type="button"
            className="cvl-bo-button"
            onClick={onClose}
            aria-label={t("growthCustomers.close")}
          >
            ✕
          </button>
        </div>
        {error !== null && (
          <p className="cvl-bo-error" role="alert">
            {error}
          </p>
        )}
        {detail && (
          <>
            <div className="cvl-bo-row">
              <SegmentBadges segment={detail.valueSegment} status={detail.activityStatus} />
            </div>
            <section className="cvl-bo-figures cvl-gc-summary">
              <div className="cvl-bo-figure">
                <span className="cvl-bo-small">{t("growthCustomers.drawer.orders")}</span>
                <strong>{detail.totalOrders}</strong>
              </div>
              <div className="cvl-bo-figure">
                <span className="cvl-bo-small">{t("growthCustomers.drawer.spend")}</span>
                <strong>{formatMoney(detail.totalSpend)}</strong>
              </div>
              <div className="cvl-bo-figure">
                <span className="cvl-bo-small">{t("growthCustomers.drawer.average")}</span>
                <strong>{formatMoney(detail.averageOrderValue)}</strong>
              </div>
              <div className="cvl-bo-figure">
                <span className="cvl-bo-small">{t("growthCustomers.drawer.lastOrder")}</span>
                <strong>{last ? t(last.key, last.values) : "—"}</strong>
                <span className="cvl-bo-muted">{day(detail.lastOrderAt)}</span>
              </div>
            </section>
            <p className="cvl-bo-muted">
              {t("growthCustomers.drawer.firstOrder")}: {day(detail.firstOrderAt)}
              {detail.cancelledOrders > 0 &&
                " · " + t("growthCustomers.drawer.cancelled", { count: detail.cancelledOrders })}
            </p>
            {detail.mergedCustomers > 0 && (
              <p className="cvl-bo-muted">
                {t("growthCustomers.drawer.merged", { count: detail.mergedCustomers })}
              </p>
            )}
            {detail.openIdentityConflicts > 0 && (
              <p className="cvl-bo-warning">{t("growthCustomers.drawer.duplicate")}</p>
            )}
            <section>
              <h4>{t("growthCustomers.drawer.channels")}</h4>
              <ul className="cvl-gc-list">
                {detail.channels.map((c) => (
                  <li key={c.channel}>
                    <span>{channelLabel(c.channel, t)}</span>
                    <span>
                      {t("growth.cards.orders", { count: c.orders })} · {formatMoney(c.spend)}
                    </span>
                  </li>
                ))}
              </ul>
            </section>
            <section>
              <h4>{t("growthCustomers.drawer.loyalty")}</h4>
              <p>
                {detail.loyalty?.member
                  ? t("growthCustomers.drawer.points") + ": " + detail.loyalty.points
                  : t("growthCustomers.drawer.notMember")}
              </p>
              <p className="cvl-bo-muted">{t("growthCustomers.drawer.pointsWhere")}</p>
              <p className="cvl-bo-muted">
                {t(
                  detail.consumerAppLinked
                    ? "growthCustomers.drawer.appLinked"
                    : "growthCustomers.drawer.appNotLinked",
                )}
              </p>
            </section>
            {detail.favouriteProducts.length > 0 && (
              <section>
                <h4>{t("growthCustomers.drawer.favourites")}</h4>
                <ul className="cvl-gc-list">
                  {detail.favouriteProducts.map((p) => (
                    <li key={p.productId || p.name}>
                      <span>{p.name}</span>
                      <span>× {p.quantity}</span>
                    </li>
                  ))}
                </ul>
              </section>
            )}
            <section>
              <h4>{t("growthCustomers.drawer.recentOrders")}</h4>
              <ul className="cvl-gc-list" data-testid="customer-orders">
                {orders.map((o) => (
                  <li key={o.orderId} data-order={o.orderId} className={o.counted ? "" : "cvl-gc-uncounted"}>
                    <span>
                      {day(o.createdAt)} · {channelLabel(o.channel, t)}
                      {o.orderNumber ? " · #" + o.orderNumber : ""}
                    </span>
                    <span>
                      {!o.counted && (
                        <span className="cvl-bo-badge cvl-bo-badge-off">
                          {t(
                            o.status.toLowerCase() === "deleted"
                              ? "growthCustomers.drawer.deleted"
                              : "growthCustomers.drawer.cancelledBadge",
                          )}
                        </span>
                      )}{" "}
                      {o.counted ? formatMoney(o.total) : <s>{formatMoney(o.total)}</s>}
                    </span>
                  </li>
                ))}
              </ul>
              {orders.length < ordersTotal && (
                <button
                  type="button"
                  className="cvl-bo-button"
                  disabled={loadingMore}
                  onClick={() => void loadMore()}
                >
                  {t("growthCustomers.drawer.loadMore")}
                </button>
              )}
            </section>
            <section>
              <h4>{t("growthCustomers.drawer.contact")}</h4>
              <p>{detail.email ?? "—"}</p>
              <p>{detail.phone ?? "—"}</p>
            </section>
            <ConsentSection tenantId={tenantId} customerId={customerId} initial={detail.consents} />
          </>
        )}
      </aside>
    </div>
  );
}
