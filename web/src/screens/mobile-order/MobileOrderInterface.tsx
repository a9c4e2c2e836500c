// The waiter's order screen: pick a table, build a dine-in order on a phone
// or tablet and send it to the kitchen. Payment is taken later at the tables
// screen, so the order goes out unpaid.
import { useEffect, useMemo, useRef, useState } from "react";
import { ALL, productsForSelection, type CategorySelection } from "../../services/catalogue/categoryTree";
import { useCategories, useOrders, useProducts, useTables } from "../../services/catalogue/liveSources";
import { productNeedsCustomising } from "../../services/catalogue/product";
import { useTranslation } from "../../i18n/useTranslation";
import { formatMoney, round2 } from "../../lib/round2";
import { showVatLine, waiterKioskTotals } from "../../services/pricing/totals";
import { useActiveCampaigns } from "../../services/pricing/useActiveCampaigns";
import { printStaffOrderTickets } from "../../services/printing/tickets";
import { useRestaurantSettings } from "../../services/settings/useRestaurantSettings";
import { CategoryBar } from "../../ui/CategoryBar";
import { MenuItemCard } from "../../ui/MenuItemCard";
import { ProductCustomizationDialog } from "../../ui/ProductCustomizationDialog";
import { useStaff } from "../../services/staff/staffContext";
import { withPendingTableStates } from "../../services/sale/pendingTableUpdates";
import { placeSale, realSaleServices, resumeSaleFollowUps } from "../../services/sale/saleService";
import { mapTable } from "../../services/tables";
import { useTenant } from "../../services/tenant/tenantContext";
import {
  customisedWaiterLine,
  modifierNames,
  plainLine,
  tableChoiceLabel,
  tableChoices,
  waiterOrderPayload,
  waiterProduct,
  waiterTicket,
  type WaiterLine,
  type WaiterProduct,
} from "./waiterOrder";
import "./mobileOrder.css";

const NO_SELECTION: CategorySelection = { root: ALL, sub: ALL, third: ALL };

type Line = WaiterLine & { key: number };

export function MobileOrderInterface() {
  const { t } = useTranslation();
  const { currentStaff } = useStaff();
  if (!currentStaff) return <p className="cvl-waiter-message">{t("mobileOrder.signIn")}</p>;
  return <WaiterScreen />;
}

function WaiterScreen() {
  const { t } = useTranslation();
  const { currentStaff } = useStaff();
  const { tenantId } = useTenant();
  const { settings } = useRestaurantSettings(tenantId);
  const { products, loading } = useProducts(tenantId);
  const { categories } = useCategories(tenantId);
  const { tables: rawTables, refreshTables } = useTables(tenantId);
  const { orders, refreshOrders } = useOrders(tenantId);
  const campaigns = useActiveCampaigns("dine-in", "staff");

  const [selection, setSelection] = useState<CategorySelection>(NO_SELECTION);
  const [lines, setLines] = useState<Line[]>([]);
  const [pickedTable, setTableNumber] = useState<number | null>(null);
  const [customising, setCustomising] = useState<WaiterProduct | null>(null);
  const [sending, setSending] = useState(false);
  const nextKey = useRef(1);

  const catalogue = useMemo(() => products.map(waiterProduct), [products]);
  const shown = useMemo(
    () => productsForSelection(categories, catalogue, selection),
    [categories, catalogue, selection],
  );
  // A table seated here shows as seated while its state waits for the cloud.
  const [pendingTick, setPendingTick] = useState(0);
  useEffect(() => resumeSaleFollowUps(), []);
  const tables = useMemo(
    () => withPendingTableStates(tenantId, rawTables.map(mapTable)),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the tick re-reads the kept states
    [rawTables, tenantId, pendingTick],
  );
  const choices = useMemo(() => tableChoices(tables, orders), [tables, orders]);
  const totals = useMemo(
    () =>
      waiterKioskTotals({
        lines: lines.map((l) => ({ productId: l.product_id, price: l.price, quantity: l.quantity })),
        campaigns,
        settings,
      }),
    [lines, campaigns, settings],
  );

  // The first table is chosen when the screen opens.
  const tableNumber = pickedTable ?? choices[0]?.number ?? null;

  const append = (line: WaiterLine) => setLines((ls) => [...ls, { ...line, key: nextKey.current++ }]);
  const add = (product: WaiterProduct) => {
    if (productNeedsCustomising(product)) setCustomising(product);
    else append(plainLine(product));
  };
  const changeQuantity = (key: number, delta: number) =>
    setLines((ls) =>
      ls
        .map((l) => (l.key === key ? { ...l, quantity: l.quantity + delta } : l))
        .filter((l) => l.quantity > 0),
    );

  const place = async () => {
    if (!currentStaff) {
      window.alert(t("mobileOrder.signIn"));
      return;
    }
    if (tableNumber === null) {
      window.alert(t("mobileOrder.selectTableFirst"));
      return;
    }
    setSending(true);
    const now = new Date();
    const staff = { id: currentStaff.id, name: currentStaff.name, role: currentStaff.role };
    const table = tables.find((x) => x.table_number === tableNumber);
    try {
      // Sent once stored locally: the table's state reaches the cloud in the background.
      const { ref, finished } = await placeSale(realSaleServices, {
        screen: "waiter",
        payload: waiterOrderPayload({ tenantId, tableNumber, staff, lines, totals, now }),
        followUps: (placed) => ({
          tableState: table
            ? {
                tenantId,
                tableId: table.id,
                status: "Occupied",
                extra: { current_order_id: placed.id, occupied_since: new Date().toISOString() },
              }
            : undefined,
          print: () =>
            printStaffOrderTickets(
              waiterTicket({ id: placed.id, number: placed.number, tableNumber, staff, lines, totals, now }),
              tenantId,
            ),
        }),
      });
      setLines([]);
      setPendingTick((n) => n + 1);
      refreshTables();
      refreshOrders();
      // Only a ticket that printed is announced as printed.
      window.alert(
        t(finished.printed === true ? "mobileOrder.sentPrinted" : "mobileOrder.sentNotPrinted", {
          n: ref.number,
          table: tableNumber,
        }),
      );
    } catch (e) {
      window.alert(t("mobileOrder.failed", { error: e instanceof Error ? e.message : String(e) }));
    } finally {
      setSending(false);
    }
  };

  return (
    <div className="cvl-waiter" data-screen="mobile-order">
      <header className="cvl-waiter-head">
        <div>
          <h1>{t("mobileOrder.title")}</h1>
          <span className="cvl-waiter-staff">{currentStaff?.name}</span>
        </div>
        <label className="cvl-waiter-table">
          <span>{t("mobileOrder.table")}</span>
          {choices.length === 0 ? (
            <em>{t("mobileOrder.noTables")}</em>
          ) : (
            <select
              name="table"
              value={tableNumber ?? ""}
              onChange={(e) => setTableNumber(Number(e.target.value))}
            >
              {choices.map((c) => (
                <option key={c.id || c.number} value={c.number}>
                  {tableChoiceLabel(c)}
                </option>
              ))}
            </select>
          )}
        </label>
      </header>

      <CategoryBar
        categories={categories}
        selection={selection}
        onChange={setSelection}
        look="chips"
        allLabel={t("mobileOrder.allItems")}
      />

      {loading && catalogue.length === 0 ? (
        <p className="cvl-waiter-message">{t("mobileOrder.loadingMenu")}</p>
      ) : (
        <div className="cvl-waiter-grid">
          {shown.map((product) => (
            <MenuItemCard
              key={product.id}
              product={product}
              description={product.description}
              placeholder="🍽️"
              addLabel={t("mobileOrder.add")}
              onAdd={() => add(product)}
            />
          ))}
        </div>
      )}

      {lines.length > 0 && (
        <section className="cvl-waiter-order" aria-label={t("mobileOrder.currentOrder")}>
          <div className="cvl-waiter-order-head">
            <strong>
              {t("mobileOrder.currentOrder")} ({lines.length})
            </strong>
            <strong>{formatMoney(totals.total)}</strong>
          </div>
          <ul className="cvl-waiter-lines">
            {lines.map((l) => (
              <li key={l.key} className="cvl-waiter-line">
                <div className="cvl-waiter-line-text">
                  <strong>{l.product_name}</strong>
                  {l.special_instructions && (
                    <small>
                      {t("mobileOrder.note")}
                      {l.special_instructions}
                    </small>
                  )}
                  {l.modifiers.length > 0 && <small>{modifierNames(l)}</small>}
                </div>
                <div className="cvl-waiter-stepper">
                  <button type="button" aria-label="−" onClick={() => changeQuantity(l.key, -1)}>
                    −
                  </button>
                  <span>{l.quantity}</span>
                  <button type="button" aria-label="+" onClick={() => changeQuantity(l.key, 1)}>
                    +
                  </button>
                </div>
                <span className="cvl-waiter-amount">{formatMoney(round2(l.price * l.quantity))}</span>
                <button
                  type="button"
                  className="cvl-waiter-remove"
                  aria-label={t("mobileOrder.remove")}
                  onClick={() => setLines((ls) => ls.filter((x) => x.key !== l.key))}
                >
                  ✕
                </button>
              </li>
            ))}
          </ul>
          {totals.discount > 0 && (
            <p className="cvl-waiter-sum">
              {t("mobileOrder.discount")}: −{formatMoney(totals.discount)}
            </p>
          )}
          {showVatLine(settings) && (
            <p className="cvl-waiter-sum">
              {t("mobileOrder.tax")}: {formatMoney(totals.tax)}
            </p>
          )}
          <button
            type="button"
            className="cvl-button cvl-button--primary cvl-waiter-place"
            disabled={sending || tableNumber === null || choices.length === 0}
            onClick={() => void place()}
          >
            {sending
              ? t("mobileOrder.sending")
              : t("mobileOrder.placeOrder", { table: tableNumber ?? "", total: totals.total.toFixed(2) })}
          </button>
        </section>
      )}

      <ProductCustomizationDialog
        isOpen={customising !== null}
        product={customising}
        tenantId={tenantId}
        onClose={() => setCustomising(null)}
        onAddToCart={(finished) => {
          if (customising) append(customisedWaiterLine(customising, finished));
          setCustomising(null);
        }}
      />
    </div>
  );
}
