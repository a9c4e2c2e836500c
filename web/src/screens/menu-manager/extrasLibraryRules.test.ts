// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { extrasGroupNames, type Extra } from "../../catalogue/extrasGroups";
import { addGroup, deleteGroup, extraFromForm } from "./extrasLibraryRules";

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

  it.each([
    [{ name: " ", group: "", price: "", stock: "", isRemovable: false }, "Enter a name."],
    [
      { name: " Dip ", group: "", price: "x", stock: "", isRemovable: true },
      { name: "Dip", group: "Other", price: 0, stock: null, isRemovable: true },
    ],
    [
      { name: "Dip", group: "Sauces", price: "0.5", stock: "12", isRemovable: false },
      { name: "Dip", group: "Sauces", price: 0.5, stock: 12 },
    ],
  ])("reads the extra form %j", (form, expected) => {
    const result = extraFromForm(form);
    if (typeof expected === "string") expect(result).toBe(expected);
    else expect(result).toMatchObject(expected);
  });
});
