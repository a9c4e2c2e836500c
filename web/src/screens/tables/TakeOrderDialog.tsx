// Taking an order at a table: the menu, the lines, and confirming them into
// the table's open order or a new one, with the kitchen's ticket.
import { useMemo, useState } from "react";
import type { Campaign } from "../../services/catalogue/campaign";
import {
  ALL,
  rootCategories,
  productsForSelection,
  type CategorySelection,
} from "../../services/catalogue/categoryTree";
import { textOf } from "../../lib/jsonValues";
import { useCategories, useProducts } from "../../services/catalogue/liveSources";
import { productNeedsCustomising, type Product } from "../../services/catalogue/product";
import { useTranslation } from "../../i18n/useTranslation";
import { createOrder } from "../../services/orders/createOrder";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { ordersService } from "../../services/orders/ordersService";
import { campaignAppliesToProduct } from "../../services/pricing/campaigns";
import { formatMoney, round2 } from "../../lib/round2";
import { tablesShownTotal, tablesStoredTotal } from "../../services/pricing/totals";
import { printKitchenOrderUpdate, printStaffOrderTickets } from "../../services/printing/tickets";
import { CategoryBar } from "../../ui/CategoryBar";
import { ProductCustomizationDialog } from "../../ui/ProductCustomizationDialog";
import { ProductGrid } from "../../ui/ProductGrid";
import type { RestaurantSettings } from "../../services/settings/restaurantSettings";
import type { TableRecord } from "../../services/tables";
import { TablesModal } from "./TablesModal";
import {
  addCustomisedLine,
  addPlainLine,
  lineProductId,
  orderToExtend,
  replaceItemsBody,
  type TakeOrderLine,
} from "./tablesRules";

function campaignBadge(campaign: Campaign): string {
  const d = campaign.discount;
  return "🎯 -" + (d.type === "percentage" ? d.value + "%" : "£" + d.value);
}

export function TakeOrderDialog({
  tenantId,
  table,
  activeOrders,
  campaigns,
  settings,
  onClose,
  onPlaced,
  onOrderReplaced,
  onOrderCreated,
  reloadOrders,
}: {
  tenantId: string;
  table: TableRecord;
  activeOrders: AppOrder[];
  campaigns: Campaign[];
  settings: RestaurantSettings;
  onClose: () => void;
  /** A new order was created: the table is now occupied. */
  onPlaced: (orderId: string) => void;
  onOrderReplaced: (order: AppOrder) => void;
  onOrderCreated: (order: AppOrder) => void;
  reloadOrders: () => void;
}) {
  const { t } = useTranslation();
  const { products } = useProducts(tenantId);
  const { categories } = useCategories(tenantId);
  const [customerName, setCustomerName] = useState("");
  const [customerPhone, setCustomerPhone] = useState("");
  const [search, setSearch] = useState("");
  const [selection, setSelection] = useState<CategorySelection>({ root: ALL, sub: ALL, third: ALL });
  const [lines, setLines] = useState<TakeOrderLine[]>([]);
  const [customising, setCustomising] = useState<Product | null>(null);
  const [busy, setBusy] = useState(false);

  const shown = useMemo(() => {
    const needle = search.trim().toLowerCase();
    const picked = productsForSelection(categories, products, selection);
    if (needle === "") return picked;
    return products.filter(
      (p) =>
        p.available !== false &&
        (p.name.toLowerCase().includes(needle) ||
          textOf(p.category_name ?? p.category)
            .toLowerCase()
            .includes(needle)),
    );
  }, [categories, products, selection, search]);

  const priced = lines.map((l) => ({ productId: l.product_id, price: l.price, quantity: l.quantity }));
  const figures = tablesShownTotal(priced, campaigns);

  const pick = (product: Product) => {
    if (productNeedsCustomising(product)) setCustomising(product);
    else setLines((list) => addPlainLine(list, product));
  };
  const change = (index: number, delta: number) =>
    setLines((list) =>
      list.flatMap((l, i) =>
        i !== index ? [l] : l.quantity + delta <= 0 ? [] : [{ ...l, quantity: l.quantity + delta }],
      ),
    );

  const confirm = async () => {
    if (lines.length === 0) {
      window.alert(t("tables.order.noItems"));
      return;
    }
    setBusy(true);
    try {
      const target = orderToExtend(activeOrders);
      const stored = tablesStoredTotal({ lines: priced, campaigns, settings });
      if (target) {
        const items = replaceItemsBody(
          target,
          lines,
          stored.lines.map((l) => l.campaignId),
        );
        if (items.length === 0) {
          window.alert(t("tables.order.noItems"));
          return;
        }
        const replaced = await ordersService.replaceItems(tenantId, textOf(target.id), items);
        if (replaced) {
          onOrderReplaced(replaced);
          void printKitchenOrderUpdate(replaced, tenantId);
        } else reloadOrders();
      } else {
        const now = new Date().toISOString();
        const name = customerName.trim();
        const order = {
          table_number: table.table_number,
          customer_name: name,
          customer_phone: customerPhone.trim(),
          order_type: "dine_in",
          source: "tables",
          items: lines.map((l) => ({
            product_id: l.product_id,
            product_name: l.name,
            quantity: l.quantity,
            price: l.price,
            modifications: l.modifications,
            pizza_ingredients: l.pizza_ingredients,
            customized_inventory_items: l.customized_inventory_items,
            removed_inventory_items: l.removed_inventory_items,
          })),
          subtotal: round2(figures.subtotal),
          campaignDiscount: stored.discount,
          appliedCampaigns: stored.appliedCampaigns,
          total_amount: stored.total,
          status: "pending",
          created_at: now,
        };
        const created = await createOrder(order);
        const id = typeof created === "string" ? created : textOf(created.id);
        const number = typeof created === "string" ? "" : textOf(created.order_number);
        onOrderCreated({
          ...order,
          id,
          order_number: number,
          payment_received: false,
          items: lines.map((l) => ({
            product_id: l.product_id,
            product_name: l.name,
            name: l.name,
            quantity: l.quantity,
            unit_price: l.price,
            base_price: l.price,
            line_total: round2(l.price * l.quantity),
            notes: null,
            applied_campaign: null,
            applied_discount_amount: null,
            modifiers: {},
            modifications: l.modifications,
            pizza_ingredients: l.pizza_ingredients,
            customized_inventory_items: l.customized_inventory_items,
            removed_inventory_items: l.removed_inventory_items,
          })),
        });
        void printStaffOrderTickets(
          {
            id,
            order_number: number,
            date: now,
            table_number: table.table_number,
            items: lines.map((l) => ({
              name: l.name,
              quantity: l.quantity,
              price: l.price,
              notes: null,
              customized_inventory_items:
                l.customized_inventory_items.length > 0 ? l.customized_inventory_items : l.pizza_ingredients,
              removed_inventory_items: l.removed_inventory_items,
            })),
            subtotal: round2(figures.subtotal),
            total: stored.total,
            payment_method: "",
            customer_name: name,
            customer_phone: customerPhone.trim(),
            order_type: "dine_in",
            source: "tables",
          },
          tenantId,
        );
        onPlaced(id);
      }
      onClose();
    } catch (e) {
      window.alert(t("tables.order.failed", { error: e instanceof Error ? e.message : String(e) }));
    } finally {
      setBusy(false);
    }
  };

  return (
    <TablesModal wide title={t("tables.order.title", { n: table.table_number })} onClose={onClose}>
      <div className="cvl-take-order">
        <section className="cvl-take-menu">
          <div className="cvl-take-customer">
            <label className="cvl-field">
              {t("tables.order.customerName")}
              <input value={customerName} onChange={(e) => setCustomerName(e.target.value)} />
            </label>
            <label className="cvl-field">
              {t("tables.order.customerPhone")}
              <input value={customerPhone} onChange={(e) => setCustomerPhone(e.target.value)} />
            </label>
          </div>
          <label className="cvl-field">
            <span className="cvl-visually-hidden">{t("tables.order.search")}</span>
            <input
              type="search"
              value={search}
              placeholder={t("tables.order.search")}
              onChange={(e) => setSearch(e.target.value)}
            />
          </label>
          {rootCategories(categories).length > 1 ? (
            <CategoryBar
              categories={categories}
              selection={selection}
              onChange={setSelection}
              look="tiles"
              allLabel={t("tables.order.all")}
            />
          ) : null}
          <ProductGrid
            products={shown}
            columns={3}
            onSelect={pick}
            badge={(p) => {
              const c = campaigns.find((x) => campaignAppliesToProduct(x, p.id));
              return c ? campaignBadge(c) : null;
            }}
          />
        </section>
        <aside className="cvl-take-lines">
          {lines.length === 0 ? <p className="cvl-tables-hint">{t("tables.order.empty")}</p> : null}
          <ul>
            {lines.map((l, i) => (
              <li key={l.product_id + i}>
                <div>
                  <strong>{l.name}</strong>
                  {l.modifications.length > 0 ? <small>{l.modifications.join(" ")}</small> : null}
                </div>
                <div className="cvl-take-qty">
                  <button
                    type="button"
                    className="cvl-icon-button"
                    aria-label="-"
                    onClick={() => change(i, -1)}
                  >
                    −
                  </button>
                  <span>{l.quantity}</span>
                  <button
                    type="button"
                    className="cvl-icon-button"
                    aria-label="+"
                    onClick={() => change(i, 1)}
                  >
                    +
                  </button>
                  <span className="cvl-take-amount">{formatMoney(l.price * l.quantity)}</span>
                </div>
              </li>
            ))}
          </ul>
          <dl className="cvl-tables-figures">
            <dt>{t("tables.subtotal")}</dt>
            <dd>{formatMoney(figures.subtotal)}</dd>
            {figures.discount > 0 ? (
              <>
                <dt>{t("tables.campaignDiscountColon")}</dt>
                <dd>-{formatMoney(figures.discount)}</dd>
              </>
            ) : null}
            <dt className="cvl-tables-total">{t("tables.total")}</dt>
            <dd className="cvl-tables-total">{formatMoney(figures.total)}</dd>
          </dl>
          <button
            type="button"
            className="cvl-button cvl-button--primary cvl-take-confirm"
            disabled={busy}
            onClick={() => void confirm()}
          >
            {t("tables.order.confirm")}
          </button>
        </aside>
      </div>
      <ProductCustomizationDialog
        isOpen={customising !== null}
        product={customising}
        tenantId={tenantId}
        onClose={() => setCustomising(null)}
        onAddToCart={(line) => {
          const product = customising;
          if (product) setLines((list) => addCustomisedLine(list, line, lineProductId(product)));
          setCustomising(null);
        }}
      />
    </TablesModal>
  );
}
