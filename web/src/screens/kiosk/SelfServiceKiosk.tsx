// The self-service kiosk: a guest browses the menu, builds an order, pays by
// card on the kiosk's terminal or at the counter in cash, and gets an order
// number; five seconds later the kiosk is back on an empty menu.
import { useEffect, useMemo, useRef, useState } from "react";
import { ALL, productsForSelection, type CategorySelection } from "../../services/catalogue/categoryTree";
import { useCategories, useOrders, useProducts, useTables } from "../../services/catalogue/liveSources";
import { productNeedsCustomising, type Product } from "../../services/catalogue/product";
import { enterFullscreen } from "../../clients/host/commands";
import { isInsideHost } from "../../clients/host/bridge";
import { useTranslation } from "../../i18n/useTranslation";
import { earnLoyaltyForOrder } from "../../services/loyalty/loyaltyService";
import { useActiveCampaigns } from "../../services/pricing/useActiveCampaigns";
import { showVatLine, vatRateOf, waiterKioskTotals } from "../../services/pricing/totals";
import { printKioskOrderTickets } from "../../services/printing/tickets";
import { useKitchenOpen } from "../../services/service-day";
import { useRestaurantSettings } from "../../services/settings/useRestaurantSettings";
import { CategoryBar } from "../../ui/CategoryBar";
import { MenuItemCard } from "../../ui/MenuItemCard";
import { ProductCustomizationDialog } from "../../ui/ProductCustomizationDialog";
import { withPendingTableStates } from "../../services/sale/pendingTableUpdates";
import { realSaleServices, resumeSaleFollowUps } from "../../services/sale/saleService";
import { useStaff } from "../../services/staff/staffContext";
import { mapTable } from "../../services/tables";
import { useTenant } from "../../services/tenant/tenantContext";
import {
  addCustomisedLine,
  addPlainProduct,
  changeProductQuantity,
  customisedLine,
  pricedLines,
  removeProduct,
  type KioskCartLine,
} from "./kioskCart";
import { placeOrderProblem, RETURN_TO_MENU_MS, type KioskOrderType } from "./kioskOrder";
import { KioskPaymentError, receiptPaymentId } from "./kioskPayment";
import { placeKioskOrder } from "./placeKioskOrder";
import { KioskCheckoutDialog, KioskConfirmation, KioskTablePicker, type PlacedOrder } from "./KioskDialogs";
import { KioskOrderPanel } from "./KioskOrderPanel";
import { useKioskTerminal } from "./useKioskTerminal";
import "./kiosk.css";

const NO_SELECTION: CategorySelection = { root: ALL, sub: ALL, third: ALL };

export default function SelfServiceKiosk({ standalone = false }: { standalone?: boolean }) {
  const { t } = useTranslation("kiosk");
  const { tenantId } = useTenant();
  const { logout } = useStaff();
  const { settings } = useRestaurantSettings(tenantId);
  const { products } = useProducts(tenantId);
  const { categories } = useCategories(tenantId);
  const { tables: rawTables, refreshTables } = useTables(tenantId);
  const { orders } = useOrders(tenantId);
  const { isKitchenOpen } = useKitchenOpen(tenantId);
  const terminal = useKioskTerminal(settings);

  const [selection, setSelection] = useState<CategorySelection>(NO_SELECTION);
  const [cart, setCart] = useState<KioskCartLine[]>([]);
  const [orderType, setOrderType] = useState<KioskOrderType>("takeaway");
  const [tableNumber, setTableNumber] = useState<number | null>(null);
  const [customerName, setCustomerName] = useState("");
  const [customerPhone, setCustomerPhone] = useState("");
  const [customising, setCustomising] = useState<Product | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [checkoutOpen, setCheckoutOpen] = useState(false);
  const [chosenMethod, setMethod] = useState<"cash" | "card">("cash");
  const [busy, setBusy] = useState(false);
  const [placed, setPlaced] = useState<PlacedOrder | null>(null);
  const [receiptOpen, setReceiptOpen] = useState(false);

  // A table taken here shows as taken while its state waits for the cloud.
  const [pendingTick, setPendingTick] = useState(0);
  useEffect(() => resumeSaleFollowUps(), []);
  const tables = useMemo(
    () => withPendingTableStates(tenantId, rawTables.map(mapTable)),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the tick re-reads the kept states
    [rawTables, tenantId, pendingTick],
  );
  const campaigns = useActiveCampaigns(orderType === "dine_in" ? "dine-in" : "takeaway", "kiosk");
  const totals = useMemo(
    () => waiterKioskTotals({ lines: pricedLines(cart), campaigns, settings }),
    [cart, campaigns, settings],
  );
  const shown = useMemo(
    () => productsForSelection(categories, products, selection),
    [categories, products, selection],
  );
  const vatRate = vatRateOf(settings);
  // Outside the host there is no terminal: cash only.
  const method = terminal.inHost ? chosenMethod : "cash";
  const showVat = showVatLine(settings);

  // The kiosk station's own screen fills the display, once.
  const fullscreenAsked = useRef(false);
  useEffect(() => {
    if (!standalone || fullscreenAsked.current || !isInsideHost()) return;
    fullscreenAsked.current = true;
    enterFullscreen().catch(() => undefined);
  }, [standalone]);

  // The confirmation returns to an empty menu after 5 s, receipt open or not.
  useEffect(() => {
    if (!placed) return;
    const timer = setTimeout(() => {
      setPlaced(null);
      setReceiptOpen(false);
      setCart([]);
      setOrderType("takeaway");
      setTableNumber(null);
      setCustomerName("");
      setCustomerPhone("");
    }, RETURN_TO_MENU_MS);
    return () => clearTimeout(timer);
  }, [placed]);

  const add = (product: Product) => {
    if (productNeedsCustomising(product)) setCustomising(product);
    else setCart((c) => addPlainProduct(c, product));
  };

  const chooseOrderType = (type: KioskOrderType) => {
    setOrderType(type);
    if (type === "takeaway") setTableNumber(null);
    else {
      setCustomerName("");
      setCustomerPhone("");
    }
  };

  const place = async () => {
    const problem = placeOrderProblem({
      cart,
      kitchenOpen: isKitchenOpen,
      orderType,
      tableNumber,
      tables,
      orders,
      customerName,
      customerPhone,
    });
    if (problem === "empty") return;
    if (problem) {
      window.alert(t(problem.key, problem.values));
      return;
    }
    setBusy(true);
    const now = new Date();
    const input = {
      cart,
      totals,
      orderType,
      tableNumber,
      customerName,
      customerPhone,
      paymentMethod: method,
      now,
    };
    try {
      const { number, payment } = await placeKioskOrder(
        {
          ...input,
          table: tables.find((x) => x.table_number === tableNumber),
          currency: settings.currency || "GBP",
        },
        {
          sale: realSaleServices,
          tenantId,
          earnLoyalty: (order) => earnLoyaltyForOrder({ tenantId, ...order }),
          printTickets: (ticket) => printKioskOrderTickets(ticket, tenantId),
          payments: terminal.services,
        },
      );
      setPendingTick((n) => n + 1);
      refreshTables();
      setCheckoutOpen(false);
      setPlaced({
        number,
        paymentId: receiptPaymentId(payment, Date.now()),
        payment,
        cart,
        totals,
        orderType,
        tableNumber,
        customerName,
        customerPhone,
        at: now,
      });
    } catch (e) {
      // The guest sees the terminal's own refusal or a plain sentence, never an address or a raw error.
      console.error("[ERROR] kiosk order not placed: " + (e instanceof Error ? e.message : String(e)));
      window.alert(
        e instanceof KioskPaymentError && e.message && !/:\/\//.test(e.message)
          ? t("kiosk.errors.failed", { error: e.message })
          : t("kiosk.errors.notPlaced"),
      );
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="cvl-kiosk" data-screen="kiosk">
      <main className="cvl-kiosk-menu">
        <header className="cvl-kiosk-head">
          <h1>{t("kiosk.selfService")}</h1>
        </header>
        <CategoryBar
          categories={categories}
          selection={selection}
          onChange={setSelection}
          look="chips"
          allLabel={t("kiosk.all")}
        />
        {isKitchenOpen ? (
          <div className="cvl-kiosk-grid">
            {shown.map((product) => (
              <MenuItemCard
                key={product.id}
                product={product}
                placeholder="🍕"
                addLabel={t("kiosk.add")}
                onAdd={() => add(product)}
              />
            ))}
          </div>
        ) : (
          <div className="cvl-kiosk-closed" role="status">
            <span aria-hidden="true">🚫</span>
            <h2>{t("kiosk.kitchenClosed.title")}</h2>
            <p>{t("kiosk.kitchenClosed.sorry")}</p>
            <p>{t("kiosk.kitchenClosed.later")}</p>
          </div>
        )}
      </main>

      <KioskOrderPanel
        t={t}
        cart={cart}
        totals={totals}
        showVat={showVat}
        vatRate={vatRate}
        orderType={orderType}
        onOrderType={chooseOrderType}
        customerName={customerName}
        customerPhone={customerPhone}
        onCustomerName={setCustomerName}
        onCustomerPhone={setCustomerPhone}
        tableNumber={tableNumber}
        onPickTable={() => setPickerOpen(true)}
        onChangeQuantity={(id, delta) => setCart((c) => changeProductQuantity(c, id, delta))}
        onRemove={(id) => setCart((c) => removeProduct(c, id))}
        onCheckout={() => setCheckoutOpen(true)}
      />

      <ProductCustomizationDialog
        isOpen={customising !== null}
        product={customising}
        tenantId={tenantId}
        onClose={() => setCustomising(null)}
        onAddToCart={(line) => {
          setCart((c) => addCustomisedLine(c, customisedLine(line)));
          setCustomising(null);
        }}
      />
      {pickerOpen && (
        <KioskTablePicker
          t={t}
          tables={tables}
          chosen={tableNumber}
          onChoose={setTableNumber}
          onClose={() => setPickerOpen(false)}
        />
      )}
      {checkoutOpen && !placed && (
        <KioskCheckoutDialog
          t={t}
          cart={cart}
          totals={totals}
          inHost={terminal.inHost}
          terminal={terminal.selectedTerminal}
          method={method}
          onMethod={setMethod}
          busy={busy}
          blocked={orderType === "dine_in" && tableNumber === null}
          onPlace={() => void place()}
          onClose={() => setCheckoutOpen(false)}
        />
      )}
      {placed && (
        <KioskConfirmation
          t={t}
          placed={placed}
          showVat={showVat}
          vatRate={vatRate}
          receiptOpen={receiptOpen}
          onReceipt={setReceiptOpen}
        />
      )}
      {standalone && (
        <button type="button" className="cvl-kiosk-logout" onClick={logout}>
          {t("kiosk.staffLogout")}
        </button>
      )}
    </div>
  );
}
