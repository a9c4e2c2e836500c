// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { extrasGroupNames, type Extra } from "../../services/catalogue/extrasGroups";
import { en } from "../../i18n/dictionaries/en";
import { translate } from "../../i18n/translate";
import { inventoryItemBody, mapInventoryItem } from "./inventory/inventoryApi";
import { addGroup, deleteGroup, extraFromForm, extraWrite } from "./extrasLibraryRules";

const extra = (id: string, name: string, group: string): Extra => ({
  id,
  name,
  group,
  price: 1,
  stock: 4,
  unit: "each",
  isRemovable: false,
});
const extras = [extra("d1", "Cola", "Drinks"), extra("d2", "Water", "drinks"), extra("s1", "Mayo", "Sauces")];

describe("extras library categories", () => {
  it("deleting Drinks moves its two extras to Other and hides it; adding it again shows it", async () => {
    const update = vi.fn().mockResolvedValue(true);
    const after = await deleteGroup({ hidden: [], added: [] }, "Drinks", extras, update);
    expect(update.mock.calls).toEqual([
      [
        "d1",
        expect.objectContaining({ name: "Cola", category: "Other", quantity: 4, is_customizable: true }),
      ],
      ["d2", expect.objectContaining({ name: "Water", category: "Other" })],
    ]);
    expect(after.hidden).toEqual(["Drinks"]);
    // The cloud still answers the old category until the next load: hidden names count as Other.
    expect(extrasGroupNames(extras, after.added, after.hidden)).not.toContain("Drinks");
    const again = addGroup(after, "drinks");
    expect(again.hidden).toEqual([]);
    expect(extrasGroupNames([], again.added, again.hidden)).toContain("Drinks");
  });

  it("refuses to delete Other and stops at the first failed move", async () => {
    await expect(deleteGroup({ hidden: [], added: [] }, " other ", extras, vi.fn())).rejects.toThrow(
      "The Other category cannot be deleted.",
    );
    const update = vi.fn().mockRejectedValue(new Error("Server error"));
    await expect(deleteGroup({ hidden: [], added: [] }, "Drinks", extras, update)).rejects.toThrow(
      "Server error",
    );
    expect(update).toHaveBeenCalledTimes(1);
  });

  const form = { name: "Dip", group: "Sauces", price: "", stock: "", isRemovable: false };
  it.each([
    [{ ...form, name: " " }, "each", "Enter a name."],
    [
      { ...form, name: " Dip ", group: "", price: "", isRemovable: true },
      "each",
      { name: "Dip", group: "Other", price: 0, stock: null, isRemovable: true },
    ],
    // A price that does not read is refused, not saved as 0; a comma is the point.
    [{ ...form, price: "x" }, "each", "Enter digits with at most one decimal point."],
    [{ ...form, price: "1,50" }, "each", { price: 1.5 }],
    [{ ...form, price: "0.5", stock: "12" }, "each", { name: "Dip", group: "Sauces", price: 0.5, stock: 12 }],
    [{ ...form, price: "-2" }, "each", "The price cannot be negative."],
    [{ ...form, stock: "-10" }, "each", "The quantity cannot be negative."],
    [{ ...form, stock: "2.5" }, "portion", "Stock counted in portion must be a whole number."],
    [{ ...form, stock: "2.5" }, "kg", { stock: 2.5, unit: "kg" }],
    [{ ...form, name: "x".repeat(121) }, "each", "The name can be at most 120 characters."],
    [{ ...form, name: "x".repeat(120) }, "each", { name: "x".repeat(120) }],
    // Mayo is in Sauces already; the same name in another category is a different extra.
    [{ ...form, name: " mayo " }, "each", "“mayo” already exists here. Choose another name."],
    [{ ...form, name: "Mayo", group: "Drinks" }, "each", { name: "Mayo", group: "Drinks" }],
  ])("reads the extra form %j (unit %s)", (typed, unit, expected) => {
    const result = extraFromForm(typed, "", extras, unit);
    if (typeof expected === "string") {
      expect("key" in result && translate(result.key, en, en, result.values)).toBe(expected);
    } else expect(result).toMatchObject(expected);
  });

  it("editing an extra keeps its own name and changes only what the library edits", () => {
    expect(extraFromForm({ ...form, name: "Mayo" }, "s1", extras)).toMatchObject({ id: "s1", name: "Mayo" });
    const stored = mapInventoryItem({
      id: "cheese",
      name: "Extra cheese",
      category: "Cheese",
      quantity: 40,
      unit: "portion",
      reorderLevel: 10,
      costPerUnit: 0.3,
      supplierName: "Dairy Co",
      supplierContact: "01234 567890",
      location: "Fridge 2",
      sku: "CH-01",
      isCustomizable: true,
      customizationPrice: 1,
      expiryDate: "2027-01-31",
    });
    const edited = extraFromForm(
      { name: "Extra cheese", group: "Cheese", price: "1.20", stock: "40", isRemovable: false },
      "cheese",
      [],
      String(stored.unit),
    );
    if ("key" in edited) throw new Error(edited.key);
    expect(inventoryItemBody(extraWrite(edited, stored as never))).toEqual({
      name: "Extra cheese",
      category: "Cheese",
      quantity: 40,
      unit: "portion",
      reorderLevel: 10,
      costPerUnit: 0.3,
      supplierName: "Dairy Co",
      supplierContact: "01234 567890",
      location: "Fridge 2",
      sku: "CH-01",
      isCustomizable: true,
      customizationPrice: 1.2,
      isRemovable: false,
      expiryDate: "2027-01-31",
    });
    // A new extra is written as the library's own item.
    expect(inventoryItemBody(extraWrite(edited))).toMatchObject({ unit: "each", sku: null });
  });
});
