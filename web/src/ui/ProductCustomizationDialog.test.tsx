import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { InventoryItem } from "../services/catalogue/inventoryItem";
import { mapProduct } from "../services/catalogue/product";
import type { FinishedLine } from "./customization";
import { ProductCustomizationDialog } from "./ProductCustomizationDialog";

const inventory: { items: InventoryItem[] } = { items: [] };
vi.mock("../services/catalogue/liveSources", () => ({
  useInventory: () => ({ inventoryItems: inventory.items }),
}));

function open(cloudProduct: Record<string, unknown>) {
  const onAddToCart = vi.fn<(line: FinishedLine) => void>();
  const onClose = vi.fn();
  const product = mapProduct({ id: "p1", name: "Deal", price: 9, ...cloudProduct });
  render(
    <ProductCustomizationDialog
      isOpen
      product={product}
      tenantId="t1"
      onClose={onClose}
      onAddToCart={onAddToCart}
    />,
  );
  return { onAddToCart, onClose };
}

const click = (name: string | RegExp) => fireEvent.click(screen.getByRole("button", { name }));
const step = (over: Record<string, unknown>) => ({ id: "s1", name: "Drink", ...over });

beforeEach(() => {
  vi.useFakeTimers();
  inventory.items = [];
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("ProductCustomizationDialog", () => {
  it("a last single choice finishes the line 80 ms after the tap", () => {
    const { onAddToCart, onClose } = open({
      modifiers: [step({ options: [{ name: "Cola" }, { name: "Lemonade", price: 0.5 }] })],
    });
    click(/Lemonade/);
    act(() => vi.advanceTimersByTime(79));
    expect(onAddToCart).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onAddToCart).toHaveBeenCalledTimes(1);
    expect(onAddToCart.mock.calls[0][0]).toMatchObject({
      name: "Deal",
      product_id: "p1",
      price: 9.5,
      quantity: 1,
      modifications: ["Drink: Lemonade"],
      meal_deal_choices: [
        { group_id: "s1", group_name: "Drink", options: [{ name: "Lemonade", price: 0.5, quantity: 1 }] },
      ],
      pizza_ingredients: [{ name: "Drink: Lemonade", category: "meal-deal", quantity: 1 }],
    });
    expect(onClose).toHaveBeenCalled();
  });

  it("a second tap within 80 ms cancels the advance", () => {
    const { onAddToCart } = open({
      modifiers: [step({ options: [{ name: "Cola" }, { name: "Lemonade" }] })],
    });
    click(/Cola/);
    act(() => vi.advanceTimersByTime(40));
    click(/Cola/); // clears the sole choice
    act(() => vi.advanceTimersByTime(500));
    expect(onAddToCart).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: /Add £9.00/ }).hasAttribute("disabled")).toBe(true);
  });

  it.each([
    ["three options", 20, 3],
    ["ten options", 30, 10],
  ])("a quantity step with %s allows %i items in all", (_, max, n) => {
    const options = Array.from({ length: n }, (_, i) => ({ id: "o" + i, name: "Wing " + i }));
    open({ modifiers: [step({ allowQty: true, options })] });
    // Role queries are slow in jsdom; the steppers are found by their label.
    const plus = (k: number) => document.querySelectorAll<HTMLButtonElement>('[aria-label="More"]')[k];
    for (let i = 0; i < max + 5; i++) fireEvent.click(plus(0));
    expect(document.querySelector(".cvl-stepper-value")!.textContent).toBe(String(max));
    // The step is full: an option still at 0 cannot be added.
    expect(plus(1).disabled).toBe(true);
  });

  it("a multiple step takes each option once, up to the option count", () => {
    const names = ["Tea", "Coffee", "Milk", "Juice"];
    const options = names.map((name) => ({ id: name, name }));
    const { onAddToCart } = open({ modifiers: [step({ multiple: true, options })] });
    for (const name of names) click(new RegExp(name));
    click(/Add £9.00/);
    expect(onAddToCart.mock.calls[0][0].modifications).toEqual(names.map((n) => "Drink: " + n));
  });

  it.each([
    [0.5, "£8.50"],
    [0, "£9.00"],
    [20, "£0.00"],
  ])("leaving out a £%f topping from £9.00 gives %s", (price, expected) => {
    const { onAddToCart } = open({ customization: { removables: [{ id: "r1", name: "Bacon", price }] } });
    click("No thanks");
    click("Add to Cart (" + expected + ")");
    const line = onAddToCart.mock.calls[0][0];
    expect(line.price).toBe(Number(expected.slice(1)));
    expect(line.modifications).toEqual(["Remove: Bacon"]);
    expect(line.removed_inventory_items).toEqual([
      { inventory_item_id: "r1", inventory_item_name: "Bacon", customization_price: price },
    ]);
  });

  it("a required step blocks moving on until it has a choice", () => {
    open({
      modifiers: [
        step({ options: [{ name: "Cola" }] }),
        step({ id: "s2", name: "Side", options: [{ name: "Fries" }] }),
      ],
    });
    expect(screen.getByRole("button", { name: "Next" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByText("Select one to continue")).toBeTruthy();
  });

  it("a toppings step shows one grid and No thanks zeroes that row's extra", () => {
    const toppings = step({
      id: "tops",
      name: "Toppings",
      options: [
        {
          name: "Cheese",
          extras: [{ id: "x-cheese", name: "Cheese", price: 1 }],
          removables: [{ id: "r-cheese", name: "Cheese" }],
        },
        { name: "Onion", removables: [{ id: "r-onion", name: "Onion" }] },
      ],
    });
    const { onAddToCart } = open({ modifiers: [toppings] });
    expect(screen.getByText("Include / leave out")).toBeTruthy();
    const cheese = () => screen.getByText("Cheese").closest("li") as HTMLElement;
    fireEvent.click(cheese().querySelector('[aria-label="More"]')!);
    fireEvent.click(cheese().querySelector('[aria-label="More"]')!);
    expect(cheese().textContent).toContain("+£1.00 × 2");
    expect(screen.getByRole("button", { name: "Add £11.00" })).toBeTruthy();
    fireEvent.click(cheese().querySelectorAll("button")[1]); // No thanks
    click("Add £9.00");
    expect(onAddToCart.mock.calls[0][0].modifications).toEqual(["Remove: Cheese"]);
  });

  it("an option whose named group is hidden keeps its own list", () => {
    inventory.items = [
      {
        id: "inv-cola",
        name: "Cola can",
        category: "Drinks",
        quantity: 5,
        unit: "each",
        is_customizable: true,
        customization_price: 1,
        is_removable: false,
        customization_category: "Drinks",
      },
      {
        id: "inv-mayo",
        name: "Mayo",
        category: "Other",
        quantity: 5,
        unit: "each",
        is_customizable: true,
        customization_price: 0.3,
        is_removable: false,
        customization_category: "Other",
      },
    ];
    const withGroup = {
      modifiers: [
        step({
          options: [
            {
              id: "o1",
              name: "Burger",
              extrasGroup: "Drinks",
              extras: [{ name: "House lemonade", price: 2 }],
            },
          ],
        }),
      ],
    };
    open(withGroup);
    click(/Burger/);
    act(() => vi.advanceTimersByTime(80));
    expect(screen.getByText("Cola can")).toBeTruthy();
    cleanup();

    localStorage.setItem("cvl.extras.hiddenGroups.t1", JSON.stringify(["Drinks"]));
    open(withGroup);
    click(/Burger/);
    act(() => vi.advanceTimersByTime(80));
    expect(screen.getByText("House lemonade")).toBeTruthy();
    expect(screen.queryByText("Mayo")).toBeNull();
  });

  it("a product without steps or lists adds the plain product", () => {
    const { onAddToCart } = open({});
    expect(screen.getByText("Customize Deal")).toBeTruthy();
    click("Add to Cart (£9.00)");
    expect(onAddToCart.mock.calls[0][0]).toMatchObject({
      price: 9,
      modifications: [],
      meal_deal_choices: [],
    });
  });
});
