// The shell's save dialog: the user picks the file, the shell writes it.
import { facility } from "./bridge";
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
