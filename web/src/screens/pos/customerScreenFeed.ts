// The till's basket as the customer screen shows it.
import type { CustomerScreenState } from "../../services/customer-screen/customerScreenChannel";
import { round2 } from "../../lib/round2";
import type { CartTotals } from "../../services/pricing/totals";
import { lineUnitPrice, type PosCartLine } from "./cartLines";

export function customerScreenBasket(input: {
  tenantId: string | null;
  cart: readonly PosCartLine[];
  totals: CartTotals;
  showVat: boolean;
  orderType: string;
  tableNumber: number | string | null;
  now?: number;
}): CustomerScreenState {
  return {
    tenantId: input.tenantId,
    lines: input.cart.map((line, index) => {
      const unit = lineUnitPrice(line);
      const notes = line.notes?.trim() ? line.notes : "";
      const mods = (line.modifications ?? []).join(", ");
      return {
        id: String(line.product.id) + "-" + index,
        name: line.product.name,
        quantity: line.quantity,
        unitPrice: unit,
        lineTotal: round2(unit * line.quantity),
        note: notes || mods || null,
      };
    }),
    subtotal: input.totals.subtotal,
    discount: input.totals.discount,
    tax: input.showVat ? input.totals.tax : 0,
    total: input.totals.total,
    orderType: input.orderType,
    tableNumber: input.tableNumber,
    payment: null,
    updatedAt: input.now ?? Date.now(),
  };
}
