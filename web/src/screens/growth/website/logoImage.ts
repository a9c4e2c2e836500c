// Logos on the website keep the theme's box: the picture is scaled to fit,
// centred on a transparent canvas of the box, and kept as a PNG data URL.
import { base64ToBytes } from "../../../clients/host/binary";
import { compressImage, decodeImage } from "../../../lib/imageCompression";
import { fitInBox, type LogoBox } from "./siteRules";

export const LOGO_TARGET_BYTES = 400 * 1024;
export const LOGO_START_QUALITY = 0.85;

/** The bytes of a base64 data URL as a blob (no data: fetch for the page's policy to refuse). */
export function dataUrlBlob(dataUrl: string): Blob {
  const comma = dataUrl.indexOf(",");
  const type = /^data:([^;,]+)/.exec(dataUrl)?.[1] ?? "application/octet-stream";
  return new Blob([base64ToBytes(dataUrl.slice(comma + 1)) as BlobPart], { type });
}

/** Any picture (a file, or an image data URL) fitted into the box as a PNG data URL. */
export async function fitLogoToBox(source: Blob | string, box: LogoBox): Promise<string> {
  const image = await decodeImage(typeof source === "string" ? dataUrlBlob(source) : source);
  const canvas = document.createElement("canvas");
  canvas.width = box.width;
  canvas.height = box.height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("Failed to compress image");
  const at = fitInBox(image.width, image.height, box);
  context.clearRect(0, 0, box.width, box.height);
  context.drawImage(image, at.x, at.y, at.width, at.height);
  return canvas.toDataURL("image/png");
}

/** An uploaded logo: compressed as product photos are, within the logo's own limits, then fitted. */
export async function uploadedLogo(file: Blob, box: LogoBox): Promise<string> {
  const compressed = await compressImage(file, {
    maxWidth: Math.max(box.width, 800),
    targetBytes: LOGO_TARGET_BYTES,
    startQuality: LOGO_START_QUALITY,
    keepTransparency: true,
  });
  return fitLogoToBox(compressed, box);
}
