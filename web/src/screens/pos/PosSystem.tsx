// The point of sale: the cashier builds a cart from the menu, sets the order
// type, table and customer, and hands it to the checkout. The cart survives
// reloads and screen switches; the customer screen follows it.
import { useCallback, useEffect, useMemo, useReducer, useRef, useState, type ReactNode } from "react";
import { ALL, productsForSelection, type CategorySelection } from "../../services/catalogue/categoryTree";
import { useProducts, useCategories, useTablesKeptFresh } from "../../services/catalogue/liveSources";
import { productNeedsCustomising, type Product } from "../../services/catalogue/product";
import {
  clearCustomerScreen,
  publishCustomerScreen,
  readCustomerScreen,
} from "../../services/customer-screen/customerScreenChannel";
import { isInsideHost } from "../../clients/host/bridge";
import { useTranslation } from "../../i18n/useTranslation";
import type { Notify } from "../../services/notify/useNotifications";
import { ordersService } from "../../services/orders/ordersService";
import { printerManager } from "../../services/payments";
import { campaignAppliesToProduct } from "../../services/pricing/campaigns";
import { posTotals, showVatLine, vatRateOf } from "../../services/pricing/totals";
import { useActiveCampaigns } from "../../services/pricing/useActiveCampaigns";
import { useKitchenOpen } from "../../services/service-day";
import { resumeSaleFollowUps } from "../../services/sale/saleService";
import { useRestaurantSettings } from "../../services/settings/useRestaurantSettings";
import { CategoryBar } from "../../ui/CategoryBar";
import { ProductCustomizationDialog } from "../../ui/ProductCustomizationDialog";
import { ProductGrid } from "../../ui/ProductGrid";
import { useStaff } from "../../services/staff/staffContext";
import { callEventHub } from "../../services/telephony/callEventHub";
import { useTenant } from "../../services/tenant/tenantContext";
import {
  customisedCartLine,
  POS_CART_KEY,
  pricedLines,
  readCheckedCart,
  storeCart,
  type CheckedCart,
} from "./cartLines";
import { PaymentDialog, type CheckoutSnapshot } from "./checkout/PaymentDialog";
import { buildOrderItems, buildOrderPayload, buildPosReceipt, type PosOrderType } from "./checkoutRecords";
import { effectiveOrderType } from "./checkoutRules";
import { customerScreenBasket } from "./customerScreenFeed";
import { PosOrderPanel } from "./PosOrderPanel";
import { menuIsNew, posCartReducer, restoredCart } from "./posCartState";
import { NEW_SALE, posSaleReducer, type PosSaleFields } from "./posSale";
import { PosTablePicker } from "./PosTablePicker";
import { repeatLastOrder } from "./repeatLastOrder";
import { useLoyaltyBox } from "./useLoyaltyBox";
import { usePosStart } from "./usePosStart";
import "./pos.css";

const NO_SELECTION: CategorySelection = { root: ALL, sub: ALL, third: ALL };

/** The campaigns' order-type word for the till's effective order type. */
function campaignOrderType(type: PosOrderType): string {
  return type === "dine_in" ? "dine-in" : type;
}

function readStoredCart(): CheckedCart {
  try {
    return readCheckedCart(localStorage.getItem(POS_CART_KEY));
  } catch {
    return { cart: [], held: [], dropped: 0 };
  }
}

export default function PosSystem({
  toolbar,
  onNotification,
}: {
  toolbar?: ReactNode;
  onNotification?: Notify;
}) {
  const { t } = useTranslation();
  const { tenantId } = useTenant();
  const { currentStaff } = useStaff();
  const { settings } = useRestaurantSettings(tenantId);
  const { products, loading, error, refresh } = useProducts(tenantId);
  const { categories } = useCategories(tenantId);
  // The picker reads the tables itself: their 5 s answers need not render the whole screen.
  useTablesKeptFresh(tenantId);
  const { isKitchenOpen } = useKitchenOpen(tenantId);
  const terminals = usePosStart(tenantId, settings);

  // A stored cart is checked before it can be sold: lines with a bad price
  // wait for the menu's price, lines with a bad quantity are gone.
  const [cartState, cartDispatch] = useReducer(posCartReducer, null, () => restoredCart(readStoredCart()));
  const { cart, held, notice: cartNotice, outdatedRemovals } = cartState;
  const [selection, setSelection] = useState<CategorySelection>(NO_SELECTION);
  const [sale, dispatch] = useReducer(posSaleReducer, NEW_SALE);
  const { orderType, tableNumber, customer, paymentMethod, coupon, customDiscount } = sale;
  const chosenReward = sale.reward;
  const set = (fields: PosSaleFields) => dispatch({ type: "set", fields });
  const [customising, setCustomising] = useState<Product | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [checkoutOpen, setCheckoutOpen] = useState(false);
  const [printing, setPrinting] = useState(false);

  const notify = useCallback<Notify>(
    (message, type = "info") => {
      if (onNotification) onNotification(message, type);
      else window.alert(message);
    },
    [onNotification],
  );

  const effectiveType = effectiveOrderType(tableNumber, orderType);
  const campaigns = useActiveCampaigns(campaignOrderType(effectiveType), "pos");
  const totals = useMemo(
    () =>
      posTotals({
        lines: pricedLines(cart),
        campaigns,
        coupon,
        manual: customDiscount,
        settings,
      }),
    [cart, campaigns, coupon, customDiscount, settings],
  );
  const loyalty = useLoyaltyBox(tenantId, customer.phone, totals.total);
  // The chosen reward counts only while the box still offers it.
  const reward =
    chosenReward && loyalty.rewards?.items.some((r) => r.id === chosenReward.id && r.eligible)
      ? chosenReward
      : null;
  const showVat = showVatLine(settings);

  // Every change is kept; an empty cart removes the key.
  // Lines waiting for the menu stay stored until it has decided on them.
  useEffect(() => storeCart([...cart, ...held]), [cart, held]);
  // What sales left kept before a reload or a restart goes on being sent.
  useEffect(() => resumeSaleFollowUps(), []);

  // Lines whose product left the menu go as soon as a menu arrives. Each new
  // list is looked at once, during render; the warning follows in an effect.
  if (menuIsNew(cartState, products)) cartDispatch({ type: "menu", menu: products });
  useEffect(() => {
    if (cartNotice) notify(t("validation.cartRepaired", cartNotice), "warning");
    // Said once per check, not again on a change of language.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cartNotice]);
  useEffect(() => {
    if (outdatedRemovals > 0) notify(t("pos.outdated"), "warning");
    // Only a new removal warns, not a change of language.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [outdatedRemovals]);

  // The customer screen follows the basket; an empty one clears it unless a QR payment shows there.
  useEffect(() => {
    if (cart.length > 0) {
      publishCustomerScreen(
        customerScreenBasket({ tenantId, cart, totals, showVat, orderType: effectiveType, tableNumber }),
      );
    } else if (readCustomerScreen().payment === null) {
      clearCustomerScreen();
    }
  }, [tenantId, cart, totals, showVat, effectiveType, tableNumber]);

  // The caller dialog's "Repeat Last Order" fills the cart from the caller's previous order.
  const menuRef = useRef(products);
  useEffect(() => {
    menuRef.current = products;
  }, [products]);
  useEffect(() => {
    if (tenantId === "") return;
    return callEventHub.onRepeatLastOrder((event) => {
      void repeatLastOrder(
        event,
        {
          getOrder: (id) => ordersService.getOrder(tenantId, id),
          getOrders: (limit) => ordersService.getOrders(tenantId, undefined, limit),
        },
        menuRef.current,
      ).then((outcome) => {
        const last = outcome.messages.length - 1;
        outcome.messages.forEach((m, i) => {
          const type =
            outcome.kind === "failed"
              ? "error"
              : outcome.kind === "loaded" && i === last
                ? "success"
                : "warning";
          notify(t(m.key, m.values), type);
        });
        if (outcome.kind !== "loaded") return;
        cartDispatch({ type: "replace", cart: outcome.lines });
        dispatch({ type: "customer", fields: { name: outcome.customerName, phone: outcome.customerPhone } });
      });
    });
  }, [tenantId, notify, t]);

  const shown = useMemo(
    () => productsForSelection(categories, products, selection),
    [categories, products, selection],
  );

  const add = (product: Product) => {
    if (!isKitchenOpen) return notify(t("pos.kitchenClosed"), "warning");
    if (product.available === false) return notify(t("pos.unavailable"), "warning");
    if (productNeedsCustomising(product)) return setCustomising(product);
    cartDispatch({ type: "add", product: { ...product }, lineId: crypto.randomUUID() });
  };

  const clearAll = () => {
    cartDispatch({ type: "clear" });
    try {
      localStorage.removeItem(POS_CART_KEY);
    } catch {
      // Storage blocked: the empty cart is written on the next change anyway.
    }
    dispatch({ type: "clear" });
  };

  const chooseOrderType = (type: PosOrderType) => {
    dispatch({ type: "orderType", orderType: type });
    if (type === "dine_in") setPickerOpen(true);
  };

  const processPayment = () => {
    if (cart.length === 0) return notify(t("pos.cartEmpty"), "warning");
    if (effectiveType === "dine_in" && (tableNumber === null || tableNumber === "")) {
      notify(t("pos.tableRequired"), "warning");
      setPickerOpen(true);
      return;
    }
    setCheckoutOpen(true);
  };

  const printPreview = async () => {
    if (!isInsideHost()) return notify(t("pos.printHostOnly"), "warning");
    if (cart.length === 0) return notify(t("pos.cartEmpty"), "warning");
    setPrinting(true);
    try {
      const stamp = String(Date.now());
      const { items } = buildOrderItems(cart, products);
      const payload = buildOrderPayload({
        items,
        tableNumber,
        customerName: customer.name,
        customerPhone: customer.phone,
        customerAddress: customer.address,
        orderType: effectiveType,
        total: totals.total,
        paymentMethod,
        staff: currentStaff
          ? { id: currentStaff.id, name: currentStaff.name, role: currentStaff.role }
          : null,
      });
      const receipt = buildPosReceipt({
        orderId: "preview-" + stamp,
        orderNumber: "PREVIEW-" + stamp.slice(-6),
        payload,
        totals,
        couponCode: coupon,
        splitLegs: null,
      });
      const printed = await printerManager.printReceipt({ ...receipt }, null, {
        tenantId,
        force: true,
        rotateVisitToken: false,
      });
      notify(t(printed ? "pos.printed" : "pos.printFailed"), printed ? "success" : "error");
    } catch {
      notify(t("pos.printFailed"), "error");
    } finally {
      setPrinting(false);
    }
  };

  const restore = (snapshot: CheckoutSnapshot) => {
    cartDispatch({ type: "replace", cart: snapshot.cart });
    const { customer, tableNumber, orderType } = snapshot;
    dispatch({ type: "restore", customer, tableNumber, orderType });
  };

  const badge = (p: Product) => {
    const c = campaigns.find((x) => campaignAppliesToProduct(x, p.id));
    if (!c) return null;
    const d = c.discount;
    return "🎯 -" + (d.type === "percentage" ? d.value + "%" : "£" + d.value);
  };

  let products_area: ReactNode;
  if (products.length === 0 && loading) {
    products_area = <p className="cvl-pos-message">{t("pos.loadingProducts")}</p>;
  } else if (products.length === 0 && error) {
    products_area = (
      <div className="cvl-pos-message" role="alert">
        <p>{error}</p>
        <button type="button" className="cvl-button" onClick={refresh}>
          {t("pos.tryAgain")}
        </button>
      </div>
    );
  } else {
    products_area = (
      <ProductGrid products={shown} onSelect={add} badge={badge} emptyText={t("pos.noProducts")} />
    );
  }

  return (
    <div className="cvl-pos" data-screen="pos" data-loading={loading ? "true" : "false"}>
      {!isKitchenOpen ? (
        <div className="cvl-pos-closed" role="alert">
          {t("pos.kitchenClosedBanner")}
        </div>
      ) : null}
      {toolbar}
      <div className="cvl-pos-body">
        <main className="cvl-pos-products">
          <h2 className="cvl-pos-title">{t("pos.products")}</h2>
          <CategoryBar
            categories={categories}
            selection={selection}
            onChange={setSelection}
            look="tiles"
            allLabel={t("pos.all")}
          />
          <div className="cvl-pos-grid">{products_area}</div>
        </main>
        <PosOrderPanel
          t={t}
          cart={cart}
          totals={totals}
          showVat={showVat}
          vatRate={vatRateOf(settings)}
          orderType={orderType}
          tableNumber={tableNumber}
          customer={customer}
          loyalty={loyalty}
          reward={reward}
          printing={printing}
          onOrderType={chooseOrderType}
          onPickTable={() => setPickerOpen(true)}
          onCustomer={(fields) => dispatch({ type: "customer", fields })}
          onReward={(reward) => set({ reward })}
          onQuantity={(lineId, quantity) => cartDispatch({ type: "quantity", lineId, quantity })}
          onProcessPayment={processPayment}
          onClear={clearAll}
          onPrint={() => void printPreview()}
        />
      </div>

      {pickerOpen ? (
        <PosTablePicker
          t={t}
          tenantId={tenantId}
          chosen={tableNumber}
          onChosen={(n) => {
            dispatch({ type: "table", tableNumber: n });
            setPickerOpen(false);
          }}
          onRefused={(message) => notify(message, "warning")}
          onClose={() => setPickerOpen(false)}
        />
      ) : null}
      <ProductCustomizationDialog
        isOpen={customising !== null}
        product={customising}
        tenantId={tenantId}
        onClose={() => setCustomising(null)}
        onAddToCart={(finished) => {
          const product = customising;
          setCustomising(null);
          if (!product) return;
          const line = customisedCartLine({ ...product }, finished);
          if (line) cartDispatch({ type: "addLine", line });
          else notify(t("pos.unavailable"), "error");
        }}
      />
      <PaymentDialog
        open={checkoutOpen}
        cart={cart}
        customer={customer}
        orderType={orderType}
        tableNumber={tableNumber}
        onClose={() => setCheckoutOpen(false)}
        onCompleted={() => {
          setCheckoutOpen(false);
          clearAll();
        }}
        menu={products}
        totals={totals}
        settings={settings}
        tenantId={tenantId}
        staff={
          currentStaff ? { id: currentStaff.id, name: currentStaff.name, role: currentStaff.role } : null
        }
        paymentMethod={paymentMethod}
        onPaymentMethodChange={(paymentMethod) => set({ paymentMethod })}
        coupon={coupon}
        onCouponChange={(coupon) => set({ coupon })}
        customDiscount={customDiscount}
        onCustomDiscountChange={(customDiscount) => set({ customDiscount })}
        campaigns={campaigns}
        reward={reward}
        terminals={terminals.terminals}
        selectedTerminal={terminals.selectedTerminal}
        onSelectTerminal={terminals.setSelectedTerminal}
        scanningTerminals={terminals.scanning}
        onRescanTerminals={terminals.rescan}
        onOpenTablePicker={() => setPickerOpen(true)}
        onRestore={restore}
        onNotification={notify}
      />
    </div>
  );
}
