import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PagePaymentResult } from "../../../services/payments/types";
import { addPlainProduct } from "../cartLines";
import type { CheckoutServices } from "./checkoutRun";
import { PaymentDialog, type PaymentDialogProps } from "./PaymentDialog";

// The dialog with its services faked: the cloud and the host stay out.
const services = vi.hoisted(() => ({ current: null as unknown as CheckoutServices }));
vi.mock("./checkoutServices", () => ({
  realCheckoutServices: (text: CheckoutServices["text"]) => ({ ...services.current, text }),
  autoPrintPosReceipt: vi.fn(),
}));
vi.mock("../../../services/catalogue/liveSources", () => ({ useProducts: () => ({ products: [] }) }));
vi.mock("../../../services/settings/useRestaurantSettings", () => ({
  useRestaurantSettings: () => ({ settings: {} }),
}));
vi.mock("../../../services/sale/pendingOrderUpdates", () => ({
  startPendingOrderUpdates: () => () => undefined,
}));

const cola = { id: "prd-cola", name: "Cola", price: 1.8 };
const terminal = {
  id: "0b00_0001",
  name: "Desk Reader",
  type: "generic",
  connection: "usb",
  status: "ready" as const,
  capabilities: [],
  offlineMode: true,
  offlineLimit: 25,
  vendorId: "0b00",
  productId: "0001",
  driverStatus: "Installed",
};

let charge: (result: PagePaymentResult) => void;
beforeEach(() => {
  services.current = {
    currentMenu: async () => [],
    createOrder: vi.fn(async () => ({ id: "ord-1", order_number: "A1" })),
    recordOrderUpdate: vi.fn(async () => "sent" as const),
    redeemReward: vi.fn(),
    runTeya: vi.fn(),
    chargeCard: vi.fn(() => new Promise<PagePaymentResult>((resolve) => (charge = resolve))),
    createStripeIntent: vi.fn(),
    processMethod: vi.fn(),
    occupyTable: vi.fn(async () => undefined),
    upsertCustomer: vi.fn(async () => undefined),
    earnLoyalty: vi.fn(async () => null),
    autoPrint: vi.fn(async () => undefined),
    openCashDrawer: vi.fn(async () => undefined),
    text: (key) => key,
  };
});
afterEach(cleanup);

function props(extra: Partial<PaymentDialogProps> = {}): PaymentDialogProps {
  return {
    open: true,
    cart: addPlainProduct([], cola, () => "l1"),
    customer: { name: "Ada", phone: "07700900123", address: "" },
    orderType: "takeaway",
    tableNumber: null,
    onClose: vi.fn(),
    onCompleted: vi.fn(),
    menu: [{ id: "prd-cola" }],
    settings: { terminalEnabled: true, currency: "GBP" },
    tenantId: "t1",
    staff: null,
    onNotification: vi.fn(),
    ...extra,
  };
}

// Plain selectors: role queries are slow enough in jsdom to time out on a busy machine.
const payButton = () => document.querySelector(".cvl-checkout-pay") as HTMLButtonElement;
const cardTile = () =>
  document.querySelector(".cvl-checkout-method[data-method=card]") as HTMLButtonElement | null;

describe("PaymentDialog", () => {
  it("offers the card tile only with a selected terminal, and refuses card without one", () => {
    const view = render(
      <PaymentDialog {...props({ paymentMethod: "card", onPaymentMethodChange: vi.fn() })} />,
    );
    expect(cardTile()).toBeNull();
    expect(payButton().disabled).toBe(true);
    view.rerender(
      <PaymentDialog
        {...props({
          paymentMethod: "card",
          onPaymentMethodChange: vi.fn(),
          terminals: [terminal],
          selectedTerminal: terminal,
        })}
      />,
    );
    expect(cardTile()?.textContent).toContain("Card Terminal");
    expect(payButton().disabled).toBe(false);
    expect(screen.getByText("Terminal: Desk Reader")).toBeTruthy();
    expect(screen.getByText(/Offline: £25\.00/)).toBeTruthy();
  });

  it("is busy while the terminal charges, and a declined card's order is cancelled when the cart is cleared", async () => {
    const onCompleted = vi.fn();
    const base = props({ terminals: [terminal], selectedTerminal: terminal, onCompleted });
    const view = render(<PaymentDialog {...base} />);
    fireEvent.click(cardTile()!);
    await act(async () => fireEvent.click(payButton()));
    expect(payButton().textContent).toBe("Processing…");
    expect(payButton().disabled).toBe(true);
    expect((window as { __CVL_CHECKOUT_BUSY__?: boolean }).__CVL_CHECKOUT_BUSY__).toBe(true);
    expect(base.onClose).toHaveBeenCalled();
    // The screen closes it while the terminal works.
    view.rerender(<PaymentDialog {...base} open={false} />);
    expect(payButton()).toBeNull();

    await act(async () =>
      charge({ success: false, error: "Card declined", method: "terminal", timestamp: "now" }),
    );
    // The dialog came back by itself, ready for the retry.
    expect(payButton().textContent).toBe("Process Payment");
    expect(base.onNotification).toHaveBeenCalledWith("Card declined", "error");
    expect(services.current.recordOrderUpdate).not.toHaveBeenCalled();

    await act(async () => view.rerender(<PaymentDialog {...base} open={false} cart={[]} />));
    expect(services.current.recordOrderUpdate).toHaveBeenCalledWith(
      expect.objectContaining({ orderId: "ord-1", status: "cancelled" }),
    );
    expect(onCompleted).not.toHaveBeenCalled();
  });

  it("clears the tick when another reward is chosen", () => {
    const reward = { id: "r1", title: "Free drink", pointsCost: 50, eligible: true };
    const view = render(<PaymentDialog {...props({ reward })} />);
    const box = () => document.querySelector(".cvl-checkout-reward input") as HTMLInputElement;
    fireEvent.click(box());
    expect(box().checked).toBe(true);
    view.rerender(<PaymentDialog {...props({ reward: { ...reward, id: "r2" } })} />);
    expect(box().checked).toBe(false);
  });
});
