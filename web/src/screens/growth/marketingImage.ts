// Printable marketing images: a band in the brand's colour with its name, a
// headline, the direct-order QR code and a line asking guests to scan it.
import type { BrandProfile, Typography } from "./data/brandRecords";

export const MARKETING_ASSET_SIZES = {
  table_card: { width: 1080, height: 1480 },
  package_sticker: { width: 1080, height: 1080 },
  flyer_a5: { width: 1240, height: 1754 },
  instagram_post: { width: 1080, height: 1080 },
  instagram_story: { width: 1080, height: 1920 },
} as const;
export type MarketingAssetKind = keyof typeof MARKETING_ASSET_SIZES;
export const MARKETING_ASSET_KINDS = Object.keys(MARKETING_ASSET_SIZES) as MarketingAssetKind[];

export const DEFAULT_PRIMARY = "#065F46";
export const DEFAULT_SECONDARY = "#ECFDF5";
export const DEFAULT_ACCENT = "#F59E0B";
export const STRIPE_HEIGHT = 12;
export const QR_DRAW_WIDTH = 640;
const FOOTER_GREY = "#6B7280";

const FAMILIES: Record<Typography, string> = {
  sans: "Helvetica, Arial, sans-serif",
  serif: "Georgia, 'Times New Roman', serif",
  display: "'Arial Black', Impact, sans-serif",
};

/** A hex colour text (#abc or #aabbcc), else the default. */
export function colourOr(value: string | null | undefined, fallback: string): string {
  const text = (value ?? "").trim();
  return /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i.test(text) ? text : fallback;
}

/** Words filled greedily into lines no wider than `maxWidth`; a word wider than that keeps a line of its own. */
export function wrapWords(text: string, maxWidth: number, measure: (line: string) => number): string[] {
  const lines: string[] = [];
  let line = "";
  for (const word of text.split(/\s+/).filter((w) => w !== "")) {
    const candidate = line === "" ? word : line + " " + word;
    if (line !== "" && measure(candidate) > maxWidth) {
      lines.push(line);
      line = word;
    } else line = candidate;
  }
  if (line !== "") lines.push(line);
  return lines;
}

export interface MarketingTexts {
  /** When the brand has no name. */
  name: string;
  /** When the brand has no tagline. */
  headline: string;
  footer: string;
}

/** Where each part of the image goes, for a W × H image. */
export function marketingLayout(width: number, height: number) {
  const qrSize = Math.round(0.42 * Math.min(width, height));
  return {
    bandHeight: Math.round(0.18 * height),
    stripe: { y: Math.round(0.18 * height), height: STRIPE_HEIGHT },
    name: { x: 48, y: Math.round(0.11 * height), size: Math.round(0.055 * width) },
    headline: {
      x: 48,
      y: Math.round(0.28 * height),
      size: Math.round(0.06 * width),
      lineGap: Math.round(0.07 * width),
      maxWidth: width - 96,
    },
    qr: { x: Math.round((width - qrSize) / 2), y: Math.round(0.42 * height), size: qrSize },
    footer: { x: width / 2, y: height - 64, size: Math.round(0.032 * width) },
  };
}

/** Draws the image onto a context of the kind's size; `qr` is the code already drawn. */
export function drawMarketingImage(
  context: CanvasRenderingContext2D,
  kind: MarketingAssetKind,
  brand: BrandProfile,
  qr: CanvasImageSource | null,
  texts: MarketingTexts,
): void {
  const { width, height } = MARKETING_ASSET_SIZES[kind];
  const at = marketingLayout(width, height);
  const family = FAMILIES[brand.typography] ?? FAMILIES.sans;
  const primary = colourOr(brand.primaryColor, DEFAULT_PRIMARY);

  context.fillStyle = colourOr(brand.secondaryColor, DEFAULT_SECONDARY);
  context.fillRect(0, 0, width, height);
  context.fillStyle = primary;
  context.fillRect(0, 0, width, at.bandHeight);
  context.fillStyle = colourOr(brand.accentColor, DEFAULT_ACCENT);
  context.fillRect(0, at.stripe.y, width, at.stripe.height);

  context.textBaseline = "alphabetic";
  context.textAlign = "left";
  context.fillStyle = "#FFFFFF";
  context.font = "bold " + at.name.size + "px " + family;
  context.fillText(brand.name.trim() || texts.name, at.name.x, at.name.y, width - 96);

  context.fillStyle = primary;
  context.font = "600 " + at.headline.size + "px " + family;
  const lines = wrapWords(
    brand.tagline.trim() || texts.headline,
    at.headline.maxWidth,
    (line) => context.measureText(line).width,
  );
  // Lines that would run under the QR code are left out; the last shown one ends in "…".
  const room = Math.max(
    1,
    Math.floor((at.qr.y - at.headline.y - at.headline.size * 0.3) / at.headline.lineGap) + 1,
  );
  const shown = lines.length > room ? [...lines.slice(0, room - 1), lines[room - 1] + "…"] : lines;
  shown.forEach((line, i) => context.fillText(line, at.headline.x, at.headline.y + i * at.headline.lineGap));

  if (qr) context.drawImage(qr, at.qr.x, at.qr.y, at.qr.size, at.qr.size);

  context.fillStyle = FOOTER_GREY;
  context.textAlign = "center";
  context.font = at.footer.size + "px " + family;
  context.fillText(texts.footer, at.footer.x, at.footer.y);
}
