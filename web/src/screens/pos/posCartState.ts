// The till's cart as one state: the lines to sell, the stored lines that wait
// for the menu's price, the notice about a stored cart that needed mending,
// and the check of the lines against each new menu. One reducer, so that a
// menu which repairs the waiting lines and drops outdated ones does both in
// one step.
import {
  addPlainProduct,
  pruneOutdatedLines,
  repairHeldLines,
  setLineQuantity,
  type CheckedCart,
  type PosCartLine,
  type PosCartProduct,
} from "./cartLines";

/** How many lines of a stored cart were dropped and how many took the menu's price. */
// A type, not an interface, so that it passes as a text's values.
export type CartNotice = { removed: number; repaired: number };

type Menu = readonly { id: string; price: unknown }[];

export interface PosCartState {
  cart: PosCartLine[];
  /** Stored lines with a bad price, until the first menu decides on them. */
  held: PosCartLine[];
  /** Stored lines dropped on reading; told together with the held lines' outcome. */
  dropped: number;
  /** A new notice object each time it is to be told. */
  notice: CartNotice | null;
  /** The last menu the lines were checked against. */
  seenMenu: Menu | null;
  /** Counts the checks that removed lines; each new count warns once. */
  outdatedRemovals: number;
}

/** The state of a cart read back from storage. With nothing held the notice need not wait for the menu. */
export function restoredCart(checked: CheckedCart): PosCartState {
  return {
    cart: checked.cart,
    held: checked.held,
    dropped: checked.dropped,
    notice:
      checked.held.length === 0 && checked.dropped > 0 ? { removed: checked.dropped, repaired: 0 } : null,
    seenMenu: null,
    outdatedRemovals: 0,
  };
}

/** Each new, non-empty menu is checked once; an empty one is a menu not yet loaded. */
export function menuIsNew(state: PosCartState, menu: Menu): boolean {
  return menu !== state.seenMenu && menu.length > 0;
}

export type PosCartAction =
  /** A plain product; the id is used only if it starts a line. */
  | { type: "add"; product: PosCartProduct; lineId: string }
  /** A line of its own, such as a customised product. */
  | { type: "addLine"; line: PosCartLine }
  /** 0 or less removes the line. */
  | { type: "quantity"; lineId: string; quantity: number }
  /** Lines from elsewhere: a caller's last order, or a checkout's cart put back after its payment failed. */
  | { type: "replace"; cart: PosCartLine[] }
  /** After a sale or the Clear button; held lines are not part of a sale and still wait for the menu. */
  | { type: "clear" }
  | { type: "menu"; menu: Menu };

function checkAgainstMenu(state: PosCartState, menu: Menu): PosCartState {
  let next: PosCartState = { ...state, seenMenu: menu };
  if (state.held.length > 0) {
    const repaired = repairHeldLines(state.held, menu);
    next = {
      ...next,
      cart: [...state.cart, ...repaired.lines],
      held: [],
      notice: { removed: state.dropped + repaired.dropped, repaired: repaired.repaired },
    };
  }
  const { cart, removed } = pruneOutdatedLines(next.cart, menu);
  // An unchanged cart keeps its identity, so nothing that follows it runs again.
  return removed ? { ...next, cart, outdatedRemovals: next.outdatedRemovals + 1 } : next;
}

export function posCartReducer(state: PosCartState, action: PosCartAction): PosCartState {
  switch (action.type) {
    case "add":
      return { ...state, cart: addPlainProduct(state.cart, action.product, () => action.lineId) };
    case "addLine":
      return { ...state, cart: [...state.cart, action.line] };
    case "quantity":
      return { ...state, cart: setLineQuantity(state.cart, action.lineId, action.quantity) };
    case "replace":
      return { ...state, cart: action.cart };
    case "clear":
      return { ...state, cart: [] };
    case "menu":
      return menuIsNew(state, action.menu) ? checkAgainstMenu(state, action.menu) : state;
  }
}
