// The shell's save dialog: the user picks the file, the shell writes it.
import { facility, isInsideHost } from "./bridge";
import { bytesToBase64, toBytes } from "./binary";

export interface SaveFilter {
  name: string;
  /** Without the dot: ["csv"]. */
  extensions: string[];
}

export interface SaveFileOptions {
  /** The file name offered. */
  defaultPath?: string;
  title?: string;
  filters?: SaveFilter[];
  /** Text is written as UTF-8. */
  contents: string | Uint8Array;
}

/** The path written, or null when the user cancelled. */
export function saveFileWithDialog(options: SaveFileOptions): Promise<string | null> {
  const args: Record<string, unknown> = { data: bytesToBase64(toBytes(options.contents)) };
  if (options.defaultPath !== undefined) args.defaultPath = options.defaultPath;
  if (options.title !== undefined) args.title = options.title;
  if (options.filters !== undefined) args.filters = options.filters;
  return facility<string | null>("dialog.save", args);
}

/**
 * Offers a file to the user: inside the station through the save dialog (a
 * page download never reaches the station's window), in a browser as a
 * download. True when the station wrote the file; a browser download gives false.
 */
export async function saveOrDownload(options: SaveFileOptions & { mimeType: string }): Promise<boolean> {
  if (isInsideHost()) return (await saveFileWithDialog(options)) !== null;
  const blob = new Blob([options.contents as BlobPart], { type: options.mimeType });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = options.defaultPath ?? "download";
  document.body.appendChild(link);
  link.click();
  link.remove();
  // Revoked a moment later: some browsers read the address only after click() returns.
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  return false;
}
