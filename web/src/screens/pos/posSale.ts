// The till's sale apart from its lines: its type and table, the customer's
// fields, the payment method, the coupon, the manual discount and the chosen
// reward. One reducer, so that choosing a table or clearing the sale changes
// the fields that belong together at once.
import type { EligibleReward } from "../../services/loyalty/loyaltyService";
import type { ManualDiscount } from "../../services/pricing/totals";
import type { PosOrderType } from "./checkoutRecords";
import type { PosCustomerFields } from "./PosOrderPanel";

export interface PosSale {
  orderType: PosOrderType;
  tableNumber: number | string | null;
  customer: PosCustomerFields;
  paymentMethod: string;
  coupon: string;
  customDiscount: ManualDiscount;
  reward: EligibleReward | null;
}

export const NEW_SALE: PosSale = {
  orderType: "takeaway",
  tableNumber: null,
  customer: { name: "", phone: "", address: "" },
  paymentMethod: "cash",
  coupon: "",
  customDiscount: { type: "fixed", value: "" },
  reward: null,
};

/** The fields that change on their own. */
export type PosSaleFields = Partial<Pick<PosSale, "paymentMethod" | "coupon" | "customDiscount" | "reward">>;

export type PosSaleAction =
  | { type: "set"; fields: PosSaleFields }
  | { type: "customer"; fields: Partial<PosCustomerFields> }
  /** Any type but dine-in lets go of the table. */
  | { type: "orderType"; orderType: PosOrderType }
  /** A table chosen in the picker: dine-in at that table. */
  | { type: "table"; tableNumber: number | string }
  /** What a checkout began with, put back after its payment failed. */
  | {
      type: "restore";
      customer: PosCustomerFields;
      tableNumber: number | string | null;
      orderType: PosOrderType;
    }
  | { type: "clear" };

export function posSaleReducer(sale: PosSale, action: PosSaleAction): PosSale {
  switch (action.type) {
    case "set":
      return { ...sale, ...action.fields };
    case "customer":
      return { ...sale, customer: { ...sale.customer, ...action.fields } };
    case "orderType":
      return {
        ...sale,
        orderType: action.orderType,
        tableNumber: action.orderType === "dine_in" ? sale.tableNumber : null,
      };
    case "table":
      return { ...sale, orderType: "dine_in", tableNumber: action.tableNumber };
    case "restore":
      return {
        ...sale,
        customer: action.customer,
        tableNumber: action.tableNumber,
        orderType: action.orderType,
      };
    case "clear":
      return NEW_SALE;
  }
}
