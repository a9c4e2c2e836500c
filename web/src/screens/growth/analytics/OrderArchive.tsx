// The order archive: the newest orders, or every order of a date range read
// page by page without the excluded days, with a CSV of what is listed.
import { useEffect, useRef, useState } from "react";
import type { DateRange } from "../../../lib/dates/dateRange";
import { localDateOf } from "../../../lib/dates/dateRange";
import { useTranslation } from "../../../i18n/useTranslation";
import { listOrdersForRange, orderCreatedAt } from "../../../services/orders/listOrdersForRange";
import type { AppOrder } from "../../../services/orders/mapCloudOrder";
import { formatMoney } from "../../../lib/round2";
import { saveCsvFile } from "../../../services/files/csv";
import {
  archiveCsv,
  archiveFigures,
  archiveFileName,
  archiveNumber,
  archiveTotal,
  keyLabel,
  statusLabel,
} from "./analyticsRules";

interface Listed {
  key: string;
  orders: AppOrder[];
  truncated: boolean;
  error: string | null;
}

const text = (v: unknown) => (v === null || v === undefined ? "" : String(v));

function shownTime(order: AppOrder): string {
  const created = orderCreatedAt(order);
  const day = localDateOf(created);
  const time = new Date(text(created));
  if (day === "" || Number.isNaN(time.getTime())) return "—";
  return (
    day + " " + String(time.getHours()).padStart(2, "0") + ":" + String(time.getMinutes()).padStart(2, "0")
  );
}

export function OrderArchive({ tenantId, exclusion }: { tenantId: string; exclusion: DateRange | null }) {
  const { t } = useTranslation();
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [round, setRound] = useState(0);
  const key = JSON.stringify([tenantId, from, to, exclusion, round]);
  const [listed, setListed] = useState<Listed>({ key: "", orders: [], truncated: false, error: null });
  const latest = useRef("");
  const [note, setNote] = useState<string | null>(null);

  useEffect(() => {
    latest.current = key;
    const controller = new AbortController();
    // Read back from the key: the exclusion object is rebuilt on every render.
    const [tenant, first, last, exclude] = JSON.parse(key) as [string, string, string, DateRange | null];
    listOrdersForRange(tenant, { from: first, to: last, exclude, signal: controller.signal }).then(
      (answer) =>
        latest.current === key &&
        setListed({ key, orders: answer.items, truncated: answer.truncated, error: null }),
      (e: unknown) =>
        latest.current === key &&
        !controller.signal.aborted &&
        setListed({
          key,
          orders: [],
          truncated: false,
          error: e instanceof Error && e.message ? e.message : t("analytics.archiveFailed"),
        }),
    );
    return () => controller.abort();
  }, [key, t]);

  const hasDates = from !== "" || to !== "";
  const loading = listed.key !== key;
  const orders = loading ? [] : listed.orders;
  const figures = archiveFigures(orders);

  const exportCsv = async () => {
    setNote(null);
    try {
      const written = await saveCsvFile(archiveCsv(orders), archiveFileName(from, to));
      if (written) setNote(t("analytics.exported"));
    } catch (e) {
      setNote(e instanceof Error && e.message ? e.message : t("analytics.exportFailed"));
    }
  };

  return (
    <section className="cvl-bo-section" data-testid="analytics-archive">
      <div className="cvl-bo-spread">
        <h4>{t("analytics.archive")}</h4>
        <div className="cvl-bo-row">
          <label className="cvl-bo-field">
            <span>{t("analytics.from")}</span>
            <input type="date" value={from} onChange={(e) => setFrom(e.target.value)} />
          </label>
          <label className="cvl-bo-field">
            <span>{t("analytics.to")}</span>
            <input type="date" value={to} onChange={(e) => setTo(e.target.value)} />
          </label>
          {hasDates && (
            <button
              type="button"
              className="cvl-bo-button"
              onClick={() => {
                setFrom("");
                setTo("");
              }}
            >
              {t("analytics.clearDates")}
            </button>
          )}
          <button type="button" className="cvl-bo-button" onClick={() => setRound((r) => r + 1)}>
            {t("analytics.refresh")}
          </button>
          <button
            type="button"
            className="cvl-bo-button cvl-bo-primary"
            disabled={loading || orders.length === 0}
            onClick={() => void exportCsv()}
          >
            {t("analytics.exportCsv")}
          </button>
        </div>
      </div>
      {note && (
        <p className="cvl-bo-muted" role="status">
          {note}
        </p>
      )}
      {!loading && listed.truncated && <p className="cvl-bo-warning">{t("analytics.longRange")}</p>}
      {!loading && hasDates && (
        <p data-testid="archive-figures">
          {t("analytics.sales")}: <strong>{formatMoney(figures.sales)}</strong> · {t("analytics.orders")}:{" "}
          <strong>{figures.count}</strong> · {t("analytics.cancelledLabel")}:{" "}
          <strong>{figures.cancelled}</strong>
        </p>
      )}
      {loading ? (
        <p className="cvl-bo-muted">{t("analytics.loading")}</p>
      ) : listed.error !== null ? (
        <p className="cvl-bo-error">{listed.error}</p>
      ) : orders.length === 0 ? (
        <p className="cvl-bo-muted">{t("analytics.noOrders")}</p>
      ) : (
        <table className="cvl-bo-table">
          <thead>
            <tr>
              <th>{t("analytics.column.number")}</th>
              <th>{t("analytics.column.date")}</th>
              <th>{t("analytics.column.type")}</th>
              <th>{t("analytics.column.source")}</th>
              <th>{t("analytics.column.status")}</th>
              <th>{t("analytics.column.total")}</th>
            </tr>
          </thead>
          <tbody>
            {orders.map((o, i) => (
              <tr key={text(o.id) || i}>
                <td>{archiveNumber(o)}</td>
                <td>{shownTime(o)}</td>
                <td>{keyLabel(t, text(o.order_type ?? o.orderType))}</td>
                <td>{keyLabel(t, text(o.source))}</td>
                <td>{statusLabel(t, text(o.status))}</td>
                <td>{formatMoney(archiveTotal(o))}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
