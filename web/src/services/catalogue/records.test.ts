// @vitest-environment node
import { describe, expect, it } from "vitest";
import { campaignBody, mapCampaign } from "./campaign";
import { categoryBody, mapCategory } from "./category";
import { mapInventoryItem } from "./inventoryItem";
import { mapProduct, productBody, productNeedsCustomising, type Product } from "./product";

describe("product record", () => {
  it("maps the cloud record with its defaults and normalised options", () => {
    const product = mapProduct({
      id: "p1",
      name: "Margherita",
      price: "9.50",
      categoryId: "cat-pizza",
      SortOrder: 4,
      nutrition: { calories: 800, protein_g: 30, fatG: 12, allergens: ["milk"] },
      customization: {
        addons: [
          { name: " Cheese ", price: "1" },
          { id: "x", name: "  " },
          { id: "a2", name: "Olives" },
        ],
        removable_inventory_item_ids: ["inv-onion"],
      },
      recipe: [{ inventoryItemId: "inv-1", inventoryItemName: "Dough", quantity: 1, unit: "pc" }],
    });
    expect(product).toMatchObject({
      description: "",
      price: 9.5,
      category: "cat-pizza",
      category_name: null,
      image_url: null,
      is_featured: false,
      sort_order: 4,
      calories: 800,
      protein_g: 30,
      fat_g: 12,
      carbs_g: null,
      allergens: ["milk"],
      customize_addons: [
        { id: "opt-0", name: "Cheese", price: 1 },
        { id: "a2", name: "Olives", price: 0 },
      ],
      customize_removables: [],
      removable_inventory_items: ["inv-onion"],
      default_inventory_items: [],
      recipe: [{ inventory_item_id: "inv-1", inventory_item_name: "Dough", quantity: 1, unit: "pc" }],
      created_at: null,
    });
    expect(product.customization.addons).toEqual(product.customize_addons);
    expect(Object.keys(product)).toHaveLength(28); // image_thumb_url only comes from the thumbnail rule
    expect(mapProduct({ categoryName: "Pizza", categoryId: "c" }).category).toBe("Pizza");
  });

  const plain = mapProduct({ id: "p" });
  it.each<[string, Partial<Product> & { is_pizza?: boolean }, boolean]>([
    ["a plain product", {}, false],
    ["is_customizable", { is_customizable: true }, true],
    ["is_pizza", { is_pizza: true }, true],
    ["modifiers", { modifiers: [{ step: 1 }] }, true],
    ["removable items", { removable_inventory_items: ["i"] }, true],
    ["addons", { customize_addons: [{ id: "a", name: "A", price: 0 }] }, true],
    ["removables", { customize_removables: [{ id: "r", name: "R", price: 0 }] }, true],
    ["customization.addons", { customization: { addons: [{}] } }, true],
    ["customization.removables", { customization: { removables: [{}] } }, true],
    ["empty lists", { modifiers: [], customization: { addons: [] } }, false],
  ])("needs customising: %s", (_, change, expected) => {
    expect(productNeedsCustomising({ ...plain, ...change })).toBe(expected);
  });

  it("writes the body back in the cloud's form, and never erases an image it does not hold", () => {
    const product = mapProduct({
      id: "p",
      name: "Soup",
      price: 4,
      imageUrl: "https://x/soup.jpg",
      categoryId: "c1",
    });
    expect(productBody({ ...product, nutrition: undefined, customization: undefined })).toMatchObject({
      name: "Soup",
      price: 4,
      categoryId: "c1",
      imageUrl: "https://x/soup.jpg",
      nutrition: { calories: null, proteinG: null, allergens: [] },
      customization: { defaultInventoryItemIds: [], addons: [] },
    });
    expect(productBody({ ...product, image_url: "data:thumb", image_uncached: true })).not.toHaveProperty(
      "imageUrl",
    );
  });
});

describe("category, campaign and inventory records", () => {
  it.each([
    [{ Id: "c1", Name: "Mains", SortOrder: 2, IsActive: false, ParentCategoryId: "root" }],
    [{ id: "c1", name: "Mains", sort_order: 2, is_active: false, parent_category_id: "root" }],
    [{ id: "c1", name: "Mains", sortOrder: 2, isActive: false, parentCategoryId: "root" }],
  ])("reads a category in any casing", (cloud) => {
    expect(mapCategory(cloud)).toMatchObject({
      id: "c1",
      name: "Mains",
      sort_order: 2,
      is_active: false,
      parent_category_id: "root",
      parentCategoryId: "root",
    });
  });

  it("gives a category its defaults and body", () => {
    const category = mapCategory({ id: "c", createdAt: "2026-01-01" });
    expect(category).toMatchObject({ name: "", sort_order: 999, is_active: true, updated_at: "2026-01-01" });
    expect(categoryBody({ name: "A", sort_order: 3 })).toEqual({
      name: "A",
      description: undefined,
      sortOrder: 3,
      isActive: true,
      parentCategoryId: null,
    });
  });

  it.each([
    ["dine-in", "dine_in"],
    ["dine_in", "dine_in"],
    ["", "all"],
    [undefined, "all"],
    ["delivery", "delivery"],
  ])("reads the order type %s as %s, both ways", (given, read) => {
    expect(mapCampaign({ orderType: given }).orderType).toBe(read);
    expect(campaignBody({ orderType: given as never }).orderType).toBe(read);
  });

  it("reads a campaign in either casing and writes it back", () => {
    const campaign = mapCampaign({
      id: "k",
      name: "Lunch",
      start_date: "2026-01-01",
      discount: { type: "fixed", value: 2 },
      product_ids: ["p1"],
      all_products: false,
      enabled: null,
    });
    expect(campaign).toMatchObject({
      startDate: "2026-01-01",
      endDate: null,
      discount: { type: "fixed", value: 2, minimumTotal: 0 },
      products: ["p1"],
      allProducts: false,
      priority: 1,
      enabled: true,
      channels: [],
    });
    const body = campaignBody({ ...campaign, allProducts: undefined });
    expect(body).toMatchObject({
      discountType: "fixed",
      discountValue: 2,
      productIds: ["p1"],
      allProducts: false,
    });
    expect(body).not.toHaveProperty("channels");
    expect(campaignBody({ products: [], channels: ["kiosk"] })).toMatchObject({
      allProducts: true,
      channels: ["kiosk"],
    });
  });

  it("reads an inventory item in either casing", () => {
    for (const cloud of [
      {
        id: "i",
        name: "Cheese",
        isCustomizable: true,
        customizationPrice: 1,
        isRemovable: true,
        category: "Top",
      },
      {
        id: "i",
        name: "Cheese",
        is_customizable: true,
        customization_price: 1,
        is_removable: true,
        category: "Top",
      },
    ]) {
      expect(mapInventoryItem(cloud)).toMatchObject({
        is_customizable: true,
        customization_price: 1,
        is_removable: true,
        customization_category: "Top",
      });
    }
    expect(mapInventoryItem({ id: "j" })).toMatchObject({
      category: "",
      is_customizable: false,
      customization_price: null,
    });
  });
});
