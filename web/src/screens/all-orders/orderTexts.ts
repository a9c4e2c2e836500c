// The texts the list row and the dialog both show for an order.
import { useMemo } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { createdAtOf, customerNameOf, ORDER_STATUSES, typeLabelOf, type TypeLabel } from "./allOrdersRules";

export interface OrderTexts {
  typeLabel: (order: AppOrder) => string;
  statusLabel: (status: string) => string;
  createdTime: (order: AppOrder) => string;
  customer: (order: AppOrder) => string;
}

export function useOrderTexts(): OrderTexts {
  const { t, language } = useTranslation();
  return useMemo(() => {
    const label = (type: TypeLabel): string => {
      switch (type.kind) {
        case "table":
          return t("allOrders.type.table", { n: type.table });
        case "own":
          return type.text;
        default:
          return t("allOrders.type." + type.kind);
      }
    };
    return {
      typeLabel: (order) => label(typeLabelOf(order)),
      statusLabel: (status) =>
        (ORDER_STATUSES as readonly string[]).includes(status)
          ? t("allOrders.status." + status)
          : status || "—",
      createdTime: (order) => {
        const value = createdAtOf(order);
        const d = typeof value === "string" || typeof value === "number" ? new Date(value) : null;
        return d && Number.isFinite(d.getTime())
          ? d.toLocaleString(undefined, { dateStyle: "short", timeStyle: "short" })
          : "—";
      },
      customer: (order) => customerNameOf(order) || "—",
    };
    // The language is a dependency so that labels follow a language change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [t, language]);
}
