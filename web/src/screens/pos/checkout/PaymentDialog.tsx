// The point of sale's payment dialog: terminals, split bill or method tiles,
// coupon and custom discount, the summary, the reward confirmation, and the
// checkout run behind "Process Payment".
import type { EligibleReward } from "../../../loyalty/loyaltyService";
import type { DetectedTerminal } from "../../../payments/posTerminalScanner";
import type { CartTotals, ManualDiscount } from "../../../pricing/totals";
import type { RestaurantSettings } from "../../../settings/restaurantSettings";
import type { PosCartLine } from "../cartLines";
import type { MenuEntry, PosOrderType, StaffMember } from "../checkoutRecords";

export interface CheckoutCustomer {
  name: string;
  phone: string;
  address: string;
}

/** What the screen gets back when a sale is done (it resets its cart and fields). */
export interface CheckoutCompletion {
  orderId: string;
  orderNumber: string;
  method: string;
}

/** The cart, customer fields and type as they were when the checkout began. */
export interface CheckoutSnapshot {
  cart: PosCartLine[];
  customer: CheckoutCustomer;
  tableNumber: number | string | null;
  orderType: PosOrderType;
}

export interface PaymentDialogProps {
  open: boolean;
  cart: PosCartLine[];
  customer: CheckoutCustomer;
  /** The chosen order type; a selected table makes it dine-in. */
  orderType: PosOrderType;
  tableNumber: number | string | null;
  onClose: () => void;
  /** The sale is done: reset the cart, `pos_cart`, customer fields, reward, discounts, type and method. */
  onCompleted: (completion: CheckoutCompletion) => void;

  /** The current menu (ids of products the order may hold). */
  menu?: readonly MenuEntry[];
  /** The screen's totals (campaigns, coupon and custom discount applied). */
  totals?: CartTotals;
  settings?: Partial<RestaurantSettings> | null;
  tenantId?: string | null;
  staff?: StaffMember | null;
  /** The chosen method id ("cash" by default); held by the screen, shown in its print preview. */
  paymentMethod?: string;
  onPaymentMethodChange?: (method: string) => void;
  coupon?: string;
  onCouponChange?: (coupon: string) => void;
  customDiscount?: ManualDiscount;
  onCustomDiscountChange?: (discount: ManualDiscount) => void;
  /** The campaigns the coupon is matched against, by name. */
  campaigns?: readonly { name?: string | null }[];
  /** The reward chosen in the loyalty box. */
  reward?: EligibleReward | null;
  terminals?: readonly DetectedTerminal[];
  selectedTerminal?: DetectedTerminal | null;
  onSelectTerminal?: (terminal: DetectedTerminal) => void;
  scanningTerminals?: boolean;
  onRescanTerminals?: () => void;
  /** Dine-in without a table: the screen opens its table picker. */
  onOpenTablePicker?: () => void;
  /** A failed payment puts back what the checkout began with. */
  onRestore?: (snapshot: CheckoutSnapshot) => void;
  onNotification?: (message: string, type?: "success" | "error" | "warning" | "info") => void;
}

export function PaymentDialog(props: PaymentDialogProps) {
  if (!props.open) return null;
  return null;
}
