// Pictures kept inline as data URLs: scaled down to a width limit, JPEG, and
// brought under a byte target by lowering the quality in tenths while that is
// still possible. Product photos use the defaults; logos pass their own limits.
export const MAX_IMAGE_WIDTH = 800;
export const TARGET_IMAGE_BYTES = 150 * 1024;
export const START_QUALITY = 0.8;
export const MIN_QUALITY = 0.1;

export interface CompressionLimits {
  maxWidth?: number;
  targetBytes?: number;
  startQuality?: number;
  /**
   * Try a lossless PNG first and keep it when it is within the target: a
   * logo's transparent background would turn black in a JPEG.
   */
  keepTransparency?: boolean;
}

/** The bytes a base64 data URL holds. */
export function dataUrlBytes(dataUrl: string): number {
  const comma = dataUrl.indexOf(",");
  const body = comma >= 0 ? dataUrl.slice(comma + 1) : dataUrl;
  const padding = body.endsWith("==") ? 2 : body.endsWith("=") ? 1 : 0;
  return Math.floor((body.length * 3) / 4) - padding;
}

export function scaledSize(
  width: number,
  height: number,
  maxWidth: number = MAX_IMAGE_WIDTH,
): { width: number; height: number } {
  if (width <= maxWidth) return { width, height };
  return { width: maxWidth, height: Math.round((height * maxWidth) / width) };
}

/**
 * Encodes at the start quality, then again a tenth lower while over the target
 * and not below 0.1. The steps are kept in hundredths so that 0.1 is never passed.
 */
export function encodeWithinTarget(
  encode: (quality: number) => string,
  targetBytes: number = TARGET_IMAGE_BYTES,
  startQuality: number = START_QUALITY,
): string {
  let hundredths = Math.round(startQuality * 100);
  const floor = Math.round(MIN_QUALITY * 100);
  let result = encode(hundredths / 100);
  while (dataUrlBytes(result) > targetBytes && hundredths - 10 >= floor) {
    hundredths -= 10;
    result = encode(hundredths / 100);
  }
  return result;
}

/** The bytes of a file or blob as a decoded picture; rejects with the two texts below. */
export async function decodeImage(file: Blob): Promise<ImageBitmap> {
  let bytes: ArrayBuffer;
  try {
    bytes = await file.arrayBuffer();
  } catch {
    throw new Error("Failed to read file");
  }
  // Decoded straight from the bytes: no data: or blob: URL for the page's policy to refuse.
  return createImageBitmap(new Blob([bytes])).catch(() => {
    throw new Error("Failed to compress image");
  });
}

/** The chosen file as a JPEG data URL; rejects with "Failed to read file" or "Failed to compress image". */
export async function compressImage(file: Blob, limits: CompressionLimits = {}): Promise<string> {
  const image = await decodeImage(file);
  const { width, height } = scaledSize(image.width, image.height, limits.maxWidth ?? MAX_IMAGE_WIDTH);
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("Failed to compress image");
  context.drawImage(image, 0, 0, width, height);
  const targetBytes = limits.targetBytes ?? TARGET_IMAGE_BYTES;
  if (limits.keepTransparency) {
    const lossless = canvas.toDataURL("image/png");
    if (dataUrlBytes(lossless) <= targetBytes) return lossless;
    // Too big for a PNG: white behind it rather than the black a JPEG gives.
    context.globalCompositeOperation = "destination-over";
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, width, height);
  }
  return encodeWithinTarget(
    (quality) => canvas.toDataURL("image/jpeg", quality),
    targetBytes,
    limits.startQuality ?? START_QUALITY,
  );
}
