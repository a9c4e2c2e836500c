// The latest table tickets straight from the server, for a ticket the card hides.
import { useEffect, useState } from "react";
import { numberOf, textOf } from "../../lib/jsonValues";
import { useTranslation } from "../../i18n/useTranslation";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { ordersService } from "../../services/orders/ordersService";
import { formatMoney } from "../../lib/round2";
import { TablesModal } from "./TablesModal";
import { orderStatusText, translateKnown, valueKey } from "../../i18n/translateKnown";

export const SAVED_TICKETS_LIMIT = 100;

export function SavedTicketsDialog({
  tenantId,
  onOpen,
  onClose,
}: {
  tenantId: string;
  onOpen: (order: AppOrder) => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [state, setState] = useState<{ orders: AppOrder[] | null; failed: boolean }>({
    orders: null,
    failed: false,
  });
  useEffect(() => {
    let live = true;
    ordersService.getOrders(tenantId, undefined, SAVED_TICKETS_LIMIT).then(
      (orders) => live && setState({ orders, failed: false }),
      () => live && setState({ orders: [], failed: true }),
    );
    return () => {
      live = false;
    };
  }, [tenantId]);
  const tickets = (state.orders ?? []).filter(
    (o) => o.table_number !== undefined && o.table_number !== null && o.table_number !== "",
  );
  return (
    <TablesModal title={t("tables.saved.title")} onClose={onClose}>
      <p className="cvl-tables-hint">{t("tables.saved.subtitle")}</p>
      {state.orders === null ? (
        <p>{t("tables.loading")}</p>
      ) : state.failed ? (
        <p>{t("tables.saved.failed")}</p>
      ) : tickets.length === 0 ? (
        <p>{t("tables.saved.none")}</p>
      ) : (
        <ul className="cvl-tables-tickets">
          {tickets.map((o) => (
            <li key={textOf(o.id)}>
              <button type="button" className="cvl-tables-ticket" onClick={() => onOpen(o)}>
                <strong>
                  {t("tables.table")} {textOf(o.table_number)} · {textOf(o.order_number)}
                </strong>
                <span>
                  {new Date(textOf(o.created_at)).toLocaleTimeString("en-GB", {
                    hour: "2-digit",
                    minute: "2-digit",
                  })}{" "}
                  · {orderStatusText(t, textOf(o.status))} ·{" "}
                  {translateKnown(
                    t,
                    ["pricing.split." + valueKey(textOf(o.payment_method))],
                    textOf(o.payment_method),
                  )}{" "}
                  · {formatMoney(numberOf(o.total_amount) ?? 0)}
                </span>
                <small>
                  {o.items
                    .map((i) => {
                      const qty = numberOf(i.quantity) ?? 1;
                      const amount = numberOf(i.line_total) ?? (numberOf(i.unit_price) ?? 0) * qty;
                      return `${qty} × ${textOf(i.product_name ?? i.name)} ${formatMoney(amount)}`;
                    })
                    .join(" · ")}
                </small>
              </button>
            </li>
          ))}
        </ul>
      )}
    </TablesModal>
  );
}
