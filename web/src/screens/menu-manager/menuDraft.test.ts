// @vitest-environment node
import { describe, expect, it } from "vitest";
import { en } from "../../i18n/dictionaries/en";
import tr from "../../i18n/dictionaries/tr";
import { translate, type TranslationValues } from "../../i18n/translate";
import { mapCategory } from "../../services/catalogue/category";
import { parentCandidates } from "../../services/catalogue/categoryTree";
import { productBody } from "../../services/catalogue/product";
import { mapProduct } from "../../services/catalogue/product";
import type { Extra } from "../../services/catalogue/extrasGroups";
import {
  categoryChoices,
  categoryPlacementMessage,
  categoryProblem,
  draftFromProduct,
  emptyOption,
  emptyProductDraft,
  emptyStep,
  fillStepFromLibrary,
  makeLocalId,
  mergeProducts,
  nutritionLine,
  productProblem,
  savedProduct,
  type ListedProduct,
  type SaveContext,
} from "./menuDraft";
import { dataUrlBytes, encodeWithinTarget, scaledSize } from "../../lib/imageCompression";

const categories = [
  { id: "cat-mains", name: "Mains" },
  { id: "cat-pizza", name: "Pizza" },
  { id: "cat-sides", name: "Sides" },
];

const sauces: Extra[] = [
  {
    id: "s1",
    name: "Garlic mayo",
    group: "Sauces",
    price: 0.5,
    stock: null,
    unit: "each",
    isRemovable: false,
  },
  { id: "s2", name: "Chilli", group: "Sauces", price: 0.6, stock: null, unit: "each", isRemovable: false },
  { id: "d1", name: "Cola", group: "Drinks", price: 1.2, stock: null, unit: "each", isRemovable: false },
];

function context(over: Partial<SaveContext> = {}): SaveContext {
  return { opened: null, categories, extras: sauces, hiddenGroups: [], imageChanged: false, ...over };
}

const burger = {
  ...mapProduct({
    id: "prd-burger",
    name: "Burger",
    price: 9,
    categoryId: "cat-mains",
    categoryName: "Mains",
    imageUrl: "https://img.example/burger-full.jpg",
  }),
} as ListedProduct;
const thumbnailed: ListedProduct = {
  ...burger,
  image_url: null,
  image_thumb_url: "data:thumb",
  image_uncached: true,
};

describe("the product body", () => {
  it("files a product under the chosen one of two categories with the same name", () => {
    const tree = [
      { id: "cat-mains", name: "Mains", parent_category_id: null },
      { id: "cat-pizza", name: "Pizza", parent_category_id: "cat-mains" },
      { id: "cat-pizza-2", name: "Pizza", parent_category_id: null },
    ];
    expect(categoryChoices(tree).map((c) => [c.id, c.label])).toEqual([
      ["cat-mains", "Mains"],
      ["cat-pizza", "Pizza (Mains)"],
      ["cat-pizza-2", "Pizza"],
    ]);
    const draft = { ...emptyProductDraft(), name: "Calzone", category: "Pizza", category_id: "cat-pizza-2" };
    expect(productBody(savedProduct(draft, context({ categories: tree }))).categoryId).toBe("cat-pizza-2");
    // A draft without an id (an older record) still goes by the name.
    expect(
      productBody(savedProduct({ ...draft, category_id: "" }, context({ categories: tree }))).categoryId,
    ).toBe("cat-pizza");
  });

  it.each([
    ["a new product in an unknown category sends the name", null, "Drinks", "Drinks"],
    ["a new product in a listed category sends its id", null, "Sides", "cat-sides"],
    ["a moved product sends the new category's id", burger, "Pizza", "cat-pizza"],
    ["an unmoved product keeps its id", burger, "Mains", "cat-mains"],
  ])("%s", (_name, opened, category, expected) => {
    const draft = { ...emptyProductDraft(), name: "X", category };
    const body = productBody(savedProduct(draft, context({ opened })));
    expect(body.categoryId).toBe(expected);
    expect(body.categoryName).toBe(category);
  });

  it.each([
    ["an unchanged thumbnail from the stored menu is left out", thumbnailed, false, "", undefined],
    [
      "an unchanged image read from the cloud goes back as it was",
      burger,
      false,
      burger.image_url,
      burger.image_url,
    ],
    [
      "a changed image goes in",
      thumbnailed,
      true,
      "data:image/jpeg;base64,AAA",
      "data:image/jpeg;base64,AAA",
    ],
    ["a cleared image is sent as null", burger, true, "", null],
  ])("%s", (_name, opened, imageChanged, imageUrl, expected) => {
    const draft = { ...draftFromProduct(opened, []), image_url: imageUrl ?? "" };
    const body = productBody(savedProduct(draft, context({ opened, imageChanged })));
    expect(body.imageUrl).toBe(expected);
    expect("imageUrl" in body).toBe(expected !== undefined);
  });

  it("builds nutrition, allergens, named extras and the 14 keys", () => {
    const draft = {
      ...emptyProductDraft(),
      name: " Wrap ",
      category: "Sides",
      price: "4.5",
      calories: 420 as const,
      protein_g: "" as const,
      allergens: " gluten, ,milk ",
      customize_addons: [
        { id: "a", name: " Cheese ", price: "1.5" },
        { id: "b", name: " ", price: 2 },
      ],
      sort_order: "x",
    };
    const body = productBody(savedProduct(draft, context()));
    expect(Object.keys(body).sort()).toEqual(
      [
        "available",
        "categoryId",
        "categoryName",
        "customization",
        "description",
        "imageUrl",
        "isCustomizable",
        "isFeatured",
        "modifiers",
        "name",
        "nutrition",
        "price",
        "recipe",
        "sortOrder",
      ].sort(),
    );
    expect(body).toMatchObject({ name: "Wrap", price: 4.5, sortOrder: 0 });
    expect(body.nutrition).toMatchObject({ calories: 420, proteinG: null, allergens: ["gluten", "milk"] });
    expect(body.customization).toMatchObject({
      addons: [{ id: "a", name: "Cheese", price: 1.5 }],
      addonsQty: true,
    });
  });

  it("saves amounts typed with a decimal comma as the amounts meant", () => {
    const draft = {
      ...emptyProductDraft(),
      name: "Wrap",
      category: "Sides",
      price: "12,50",
      protein_g: "3,5",
      customize_addons: [{ id: "a", name: "Cheese", price: "0,75" }],
      recipe: [{ inventory_item_id: "i", inventory_item_name: "Flour", quantity: "0,25", unit: "kg" }],
    };
    const body = productBody(savedProduct(draft, context()));
    expect(body).toMatchObject({ price: 12.5, recipe: [{ quantity: 0.25 }] });
    expect(body.nutrition).toMatchObject({ proteinG: 3.5 });
    expect(body.customization).toMatchObject({ addons: [{ price: 0.75 }] });
  });

  it("gives an option with a library category the category's current extras", () => {
    const step = { ...emptyStep(), name: "Dip" };
    step.options = [
      {
        ...step.options[0],
        name: "Dip pot",
        extrasGroup: "Sauces",
        extras: [{ id: "old", name: "Old", price: 9 }],
      },
    ];
    const draft = { ...emptyProductDraft(), name: "Deal", category: "Sides", modifiers: [step] };
    const renamed = sauces.map((s) => (s.id === "s1" ? { ...s, name: "Aioli" } : s));
    const saved = savedProduct(draft, context({ extras: renamed }));
    const option = (saved.modifiers as { options: { extras: unknown[] }[] }[])[0].options[0];
    expect(option.extras).toEqual([
      { id: "s1", name: "Aioli", price: 0.5 },
      { id: "s2", name: "Chilli", price: 0.6 },
    ]);
  });

  it.each([
    [{ name: " " }, "Product name is required"],
    [{ name: "A", category: "" }, "Please select a category"],
    [{ name: "A", category: "Sides", price: -1 }, "Price cannot be negative"],
    [{ name: "A", category: "Sides", price: 0 }, null],
    [{ name: "x".repeat(3000), category: "Sides" }, "The name can be at most 120 characters."],
    [
      { name: "A", category: "Sides", description: "d".repeat(501) },
      "The description can be at most 500 characters.",
    ],
    [{ name: "x".repeat(120), category: "Sides", description: "d".repeat(500) }, null],
    [
      { name: "A", category: "Sides", customize_addons: [{ id: "e", name: "Dip", price: -2 }] },
      "The price cannot be negative.",
    ],
    [
      {
        name: "A",
        category: "Sides",
        modifiers: [{ ...emptyStep(), options: [{ ...emptyOption(), price: "-1" }] }],
      },
      "The price cannot be negative.",
    ],
    // Typed amounts: a comma is the point; what does not read is refused, never saved as 0.
    [{ name: "A", category: "Sides", price: "12,50" }, null],
    [{ name: "A", category: "Sides", price: "12,50 €" }, "Enter digits with at most one decimal point."],
    [{ name: "A", category: "Sides", price: "1.234,50" }, "Enter digits with at most one decimal point."],
    [
      {
        name: "A",
        category: "Sides",
        recipe: [{ inventory_item_id: "i", inventory_item_name: "Flour", quantity: "0,25", unit: "kg" }],
      },
      null,
    ],
    [{ name: "A", category: "Sides", protein_g: "abc" }, "Enter digits with at most one decimal point."],
  ])("refuses %j with %s", (over, expected) => {
    const problem = productProblem({ ...emptyProductDraft(), ...over });
    expect(problem === null ? null : translate(problem.key, en, en, problem.values)).toBe(expected);
  });

  describe("category names", () => {
    const tree = [
      { id: "c-pizza", name: "Pizza", parent_category_id: null },
      { id: "c-mains", name: "Mains", parent_category_id: null },
      { id: "c-burgers", name: "Burgers", parent_category_id: "c-mains" },
    ];
    const draft = (name: string, parent = "", description = "") => ({
      name,
      description,
      sort_order: 0,
      is_active: true,
      parent_category_id: parent,
    });
    it.each([
      ["a second main Pizza", draft(" pizza "), null, "“pizza” already exists here. Choose another name."],
      [
        "a second Burgers under Mains",
        draft("BURGERS", "c-mains"),
        null,
        "“BURGERS” already exists here. Choose another name.",
      ],
      // The till finds a category by its name anywhere in the tree.
      [
        "Pizza under Mains beside the main Pizza",
        draft("Pizza", "c-mains"),
        null,
        "“Pizza” is already the name of a main category. Products and the till find a category by its name: choose another.",
      ],
      [
        "a main burgers beside Burgers under Mains",
        draft(" burgers "),
        null,
        "“burgers” is already the name of a category under “Mains”. Products and the till find a category by its name: choose another.",
      ],
      ["Burgers moved to the top, its name kept", draft("Burgers"), "c-burgers", null],
      ["Salads under Mains", draft("Salads", "c-mains"), null, null],
      ["Pizza saved as itself", draft("Pizza"), "c-pizza", null],
      [
        "Mains renamed to Pizza",
        draft("Pizza"),
        "c-mains",
        "“Pizza” already exists here. Choose another name.",
      ],
      ["a 121-character name", draft("n".repeat(121)), null, "The name can be at most 120 characters."],
      [
        "a 501-character description",
        draft("Salads", "", "d".repeat(501)),
        null,
        "The description can be at most 500 characters.",
      ],
    ])("%s", (_name, typed, editingId, expected) => {
      const problem = categoryProblem(typed, tree, editingId);
      expect(problem === null ? null : translate(problem.key, en, en, problem.values)).toBe(expected);
    });
  });
});

describe("opening a product", () => {
  const items = [
    { id: "inv-cheese", name: "Extra cheese", customization_price: 1 },
    { id: "inv-onion", name: "Red onion", customization_price: 0.3 },
  ];

  it("counts a pizza as customisable and rebuilds extras from its inventory items", () => {
    const pizza = {
      ...mapProduct({ id: "p", name: "Margherita", categoryName: "Pizza" }),
      is_pizza: true,
      default_inventory_items: ["inv-cheese"],
      removable_inventory_items: ["inv-onion"],
    } as ListedProduct;
    const draft = draftFromProduct(pizza, items);
    expect(draft).toMatchObject({
      is_customizable: true,
      customize_addons: [{ id: "inv-cheese", name: "Extra cheese", price: 1 }],
      customize_removables: [{ id: "inv-onion", name: "Red onion", price: 0 }],
      addonsQty: true,
    });
  });

  it("reads steps, options and nutrition from their older field names", () => {
    const product = {
      ...mapProduct({
        id: "p",
        name: "Deal",
        categoryName: "Deals",
        nutrition: { calories: 700, allergens: ["milk", "egg"] },
      }),
      modifiers: [
        {
          name: "Drink",
          minSelections: 1,
          allowQty: true,
          options: [{ name: "Cola", priceDelta: 0.5, includeGroup: "Drinks" }],
        },
      ],
    } as ListedProduct;
    const draft = draftFromProduct(product, []);
    expect(draft.modifiers[0]).toMatchObject({
      id: "step-0",
      required: true,
      allowQty: true,
      qty: true,
      options: [{ id: "opt-0-0", price: 0.5, removablesGroup: "Drinks" }],
    });
    expect(draft).toMatchObject({ calories: 700, allergens: "milk, egg" });
    expect(nutritionLine({ calories: 700, protein_g: 31 })).toBe("700 kcal · P 31g");
  });

  it("merges a product listed twice: later entries over earlier, the recipe from whichever has one", () => {
    const plain = { ...burger, price: 10 } as ListedProduct;
    const rich = {
      ...burger,
      recipe: [{ inventory_item_id: "i", inventory_item_name: "Bun", quantity: 1, unit: "pcs" }],
    };
    const [merged, ...rest] = mergeProducts([rich as ListedProduct, plain]);
    expect(rest).toEqual([]);
    expect(merged.price).toBe(10);
    expect(merged.recipe).toHaveLength(1);
  });
});

describe("the till questions", () => {
  it("fills a new step from a library category, naming it and skipping names already there", () => {
    const step = emptyStep();
    step.options = [{ ...step.options[0], name: " chilli " }];
    const filled = fillStepFromLibrary(step, sauces, "Sauces", []);
    expect(filled.name).toBe("Choose Sauces");
    expect(filled.options.map((o) => o.name)).toEqual([" chilli ", "Garlic mayo"]);
  });

  it("makes local ids from a prefix, the time and four characters", () => {
    expect(makeLocalId("opt")).toMatch(/^opt-[0-9a-z]+-[0-9a-z]{4}$/);
  });
});

describe("category placement", () => {
  const tree = [
    { id: "a", name: "A", parentCategoryId: null },
    { id: "a1", name: "A1", parentCategoryId: "a" },
    { id: "a1x", name: "A1x", parentCategoryId: "a1" },
    { id: "b", name: "B", parentCategoryId: null },
    { id: "b1", name: "B1", parentCategoryId: "b" },
    { id: "loop1", name: "L1", parentCategoryId: "loop2" },
    { id: "loop2", name: "L2", parentCategoryId: "loop1" },
  ].map(mapCategory);
  const byId = (id: string) => tree.find((c) => c.id === id)!;

  it.each([
    [
      "a depth-2 category with a child cannot go under another depth-2 one",
      "a1",
      ["a", "b", "loop1", "loop2"],
    ],
    ["a looping category counts as a main one and can be moved", "loop1", ["a", "a1", "b", "b1", "loop2"]],
  ])("%s", (_name, id, expected) => {
    expect(
      parentCandidates(tree, byId(id))
        .map((r) => r.category.id)
        .sort(),
    ).toEqual(expected.sort());
  });

  it.each([
    ["Pizza", "cat-mains", true, '"Pizza" artık "Mains" altında.\nPOS: Mains → Pizza'],
    ["Pizza", "gone", false, '"Pizza" artık "üst kategori" altında.\nPOS: üst kategori → Pizza'],
    ["Sides", "", true, '"Sides" ana kategori olarak kaydedildi (POS 1. satır).'],
    ["New", "", false, null],
  ])("saving %s under %j tells %j in Turkish", (name, parent, existing, message) => {
    const inTurkish = (key: string, values?: TranslationValues) => translate(key, tr, en, values);
    expect(categoryPlacementMessage(inTurkish, name, parent, [...categories], existing)).toBe(message);
  });
});

describe("image compression", () => {
  const sized = (bytes: number) => "data:image/jpeg;base64," + "A".repeat(Math.ceil((bytes * 4) / 3));

  it.each([
    ["a small picture is encoded once", () => 10_000, [0.8]],
    [
      "a big one steps down in tenths until it fits",
      (q: number) => (q > 0.55 ? 400_000 : 100_000),
      [0.8, 0.7, 0.6, 0.5],
    ],
    ["one that never fits stops at 0.1", () => 900_000, [0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1]],
  ])("%s", (_name, size, qualities) => {
    const asked: number[] = [];
    encodeWithinTarget((q) => {
      asked.push(q);
      return sized(size(q));
    });
    expect(asked).toEqual(qualities);
  });

  it("measures the bytes and scales only wider pictures", () => {
    expect(dataUrlBytes("data:image/jpeg;base64,QUJD")).toBe(3);
    expect(dataUrlBytes("data:image/jpeg;base64,QUI=")).toBe(2);
    expect(scaledSize(4000, 3000)).toEqual({ width: 800, height: 600 });
    expect(scaledSize(640, 480)).toEqual({ width: 640, height: 480 });
  });
});
