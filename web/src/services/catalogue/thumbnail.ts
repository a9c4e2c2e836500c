// Large inline images get a 96-pixel JPEG thumbnail; local storage keeps only
// the thumbnail, never the full inline image.
import type { Product, StoredProduct } from "./product";

export const INLINE_IMAGE_LIMIT = 48000;
export const THUMBNAIL_SIZE = 96;
export const THUMBNAIL_QUALITY = 0.7;

export type Thumbnailer = (dataUrl: string) => Promise<string>;

/** Draws the image with its longer side at most 96 px (never enlarged) and encodes it as JPEG. */
export const makeThumbnail: Thumbnailer = (dataUrl) =>
  new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => {
      try {
        const longer = Math.max(image.naturalWidth, image.naturalHeight, 1);
        const scale = Math.min(1, THUMBNAIL_SIZE / longer);
        const canvas = document.createElement("canvas");
        canvas.width = Math.max(1, Math.round(image.naturalWidth * scale));
        canvas.height = Math.max(1, Math.round(image.naturalHeight * scale));
        const context = canvas.getContext("2d");
        if (!context) throw new Error("No 2D canvas");
        context.drawImage(image, 0, 0, canvas.width, canvas.height);
        resolve(canvas.toDataURL("image/jpeg", THUMBNAIL_QUALITY));
      } catch (e) {
        reject(e instanceof Error ? e : new Error(String(e)));
      }
    };
    image.onerror = () => reject(new Error("The image could not be read"));
    image.src = dataUrl;
  });

function needsThumbnail(product: Product): product is Product & { image_url: string } {
  return (
    typeof product.image_url === "string" &&
    product.image_url.startsWith("data:") &&
    product.image_url.length > INLINE_IMAGE_LIMIT
  );
}

/**
 * The products as answered (full image, plus `image_thumb_url`) and as stored
 * (the thumbnail only, the full image marked as not cached).
 */
export async function applyThumbnails(
  products: Product[],
  thumbnailer: Thumbnailer = makeThumbnail,
): Promise<{ answered: Product[]; stored: StoredProduct[] }> {
  const answered: Product[] = [];
  const stored: StoredProduct[] = [];
  for (const product of products) {
    if (!needsThumbnail(product)) {
      answered.push(product);
      stored.push(product);
      continue;
    }
    let thumb =
      typeof product.image_thumb_url === "string" && product.image_thumb_url.length <= INLINE_IMAGE_LIMIT
        ? product.image_thumb_url
        : undefined;
    if (thumb === undefined) {
      try {
        thumb = await thumbnailer(product.image_url);
      } catch {
        thumb = undefined;
      }
    }
    const storedForm: StoredProduct = { ...product, image_url: null, image_uncached: true };
    delete storedForm.image_thumb_url;
    if (thumb === undefined) {
      answered.push(product);
    } else {
      answered.push({ ...product, image_thumb_url: thumb });
      storedForm.image_thumb_url = thumb;
    }
    stored.push(storedForm);
  }
  return { answered, stored };
}
