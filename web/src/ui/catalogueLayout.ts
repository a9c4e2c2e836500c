// The rules behind the category bar and the product grid: tile icons, column
// count, image choice and the colour block shown without an image.

export type IconKind =
  | "all"
  | "pizza"
  | "kebab"
  | "burger"
  | "wrap"
  | "chicken"
  | "salad"
  | "fish"
  | "soup"
  | "breakfast"
  | "sides"
  | "wine"
  | "beer"
  | "coffee"
  | "cocktail"
  | "drink"
  | "cake"
  | "dessert";

const ICON_RULES: readonly [RegExp, IconKind][] = [
  [/^(all)?$/, "all"],
  [/pizza/, "pizza"],
  [/kebab|doner|döner|shawarma|shish|adana/, "kebab"],
  [/burger/, "burger"],
  [/wrap|dürüm|durum/, "wrap"],
  [/chicken|piliç|pilic|tavuk/, "chicken"],
  [/salad|salata/, "salad"],
  [/fish|seafood|balık|balik/, "fish"],
  [/soup|çorba|corba/, "soup"],
  [/breakfast|kahvalt/, "breakfast"],
  [/side|fries|patates|chips|nugget/, "sides"],
  [/wine|şampanya|sampanya|champagne|prosecco|grape/, "wine"],
  [/beer|bira|lager|ale/, "beer"],
  [/coffee|kahve|tea|çay|cay/, "coffee"],
  [/cocktail|spirit|alkol|martini|whisky|gin|vodka|bar |^bar$/, "cocktail"],
  [/drink|içecek|icecek|beverage|soft|cola|juice|soda/, "drink"],
  [/cake|\bpasta\b/, "cake"],
  [/dessert|tatlı|tatli|sweet|ice cream|pudding/, "dessert"],
];

/** The icon kind of a category tile, else the name's first letter in upper case. */
export function categoryIcon(name: string): IconKind | { letter: string } {
  const lower = name.trim().toLowerCase();
  for (const [rule, kind] of ICON_RULES) if (rule.test(lower)) return kind;
  return { letter: name.trim().charAt(0).toUpperCase() };
}

export const ICON_ART: Record<IconKind, string> = {
  all: "🍽️",
  pizza: "🍕",
  kebab: "🥙",
  burger: "🍔",
  wrap: "🌯",
  chicken: "🍗",
  salad: "🥗",
  fish: "🐟",
  soup: "🍲",
  breakfast: "🍳",
  sides: "🍟",
  wine: "🍷",
  beer: "🍺",
  coffee: "☕",
  cocktail: "🍸",
  drink: "🥤",
  cake: "🍰",
  dessert: "🍨",
};

/** 2 columns below 500 px, 3 below 900, else 4; a screen may fix the count. */
export function gridColumns(width: number, fixed?: number): number {
  if (fixed !== undefined && fixed > 0) return fixed;
  return width < 500 ? 2 : width < 900 ? 3 : 4;
}

export const INLINE_IMAGE_LIMIT = 120_000;
const RESIZE = "w_400,h_300,c_fill,f_auto,q_auto/";

/** The tile's image: the thumbnail, else the image; oversized inline images are left out. */
export function productImage(product: {
  image_thumb_url?: string | null;
  image_url?: string | null;
}): string | null {
  const thumb = product.image_thumb_url || null;
  let url = thumb ?? (product.image_url || null);
  if (!url) return null;
  if (url.startsWith("data:") && url.length > INLINE_IMAGE_LIMIT) {
    url = thumb && thumb.length <= INLINE_IMAGE_LIMIT ? thumb : null;
    if (!url) return null;
  }
  if (!url.startsWith("data:") && url.includes("/upload/") && !url.includes("/w_")) {
    url = url.replace("/upload/", "/upload/" + RESIZE);
  }
  return url;
}

const BLOCK_COLOURS = [
  "#1e3a5f",
  "#9a3412",
  "#14532d",
  "#713f12",
  "#312e81",
  "#0f766e",
  "#7c2d12",
  "#334155",
];

/** A steady colour per category: a 32-bit string hash over the eight colours. */
export function colourBlock(name: string): string {
  let h = 0;
  for (let i = 0; i < name.length; i++) h = (31 * h + name.charCodeAt(i)) >>> 0;
  return BLOCK_COLOURS[h % BLOCK_COLOURS.length];
}
