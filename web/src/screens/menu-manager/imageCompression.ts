// Product photos kept inline: at most 800 px wide, JPEG, and brought under
// 150 KB by lowering the quality in tenths while that is still possible.
export const MAX_IMAGE_WIDTH = 800;
export const TARGET_IMAGE_BYTES = 150 * 1024;
export const START_QUALITY = 0.8;
export const MIN_QUALITY = 0.1;

/** The bytes a base64 data URL holds. */
export function dataUrlBytes(dataUrl: string): number {
  const comma = dataUrl.indexOf(",");
  const body = comma >= 0 ? dataUrl.slice(comma + 1) : dataUrl;
  const padding = body.endsWith("==") ? 2 : body.endsWith("=") ? 1 : 0;
  return Math.floor((body.length * 3) / 4) - padding;
}

export function scaledSize(width: number, height: number): { width: number; height: number } {
  if (width <= MAX_IMAGE_WIDTH) return { width, height };
  return { width: MAX_IMAGE_WIDTH, height: Math.round((height * MAX_IMAGE_WIDTH) / width) };
}

/**
 * Encodes at 0.8, then again at 0.1 less while over the target and above 0.1.
 * The steps are kept in whole tenths so that 0.1 itself is reached and never passed.
 */
export function encodeWithinTarget(encode: (quality: number) => string): string {
  let tenths = Math.round(START_QUALITY * 10);
  let result = encode(tenths / 10);
  while (dataUrlBytes(result) > TARGET_IMAGE_BYTES && tenths > MIN_QUALITY * 10) {
    tenths -= 1;
    result = encode(tenths / 10);
  }
  return result;
}

/** The chosen file as a JPEG data URL; rejects with "Failed to read file" or "Failed to compress image". */
export async function compressImage(file: Blob): Promise<string> {
  let bytes: ArrayBuffer;
  try {
    bytes = await file.arrayBuffer();
  } catch {
    throw new Error("Failed to read file");
  }
  // Decoded straight from the bytes: no data: or blob: URL for the page's policy to refuse.
  const image = await createImageBitmap(new Blob([bytes])).catch(() => {
    throw new Error("Failed to compress image");
  });
  const { width, height } = scaledSize(image.width, image.height);
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("Failed to compress image");
  context.drawImage(image, 0, 0, width, height);
  return encodeWithinTarget((quality) => canvas.toDataURL("image/jpeg", quality));
}
