// The application's own files through the shell. Paths are relative to one of
// the application's folders ("appData" by default, or "localData"); the host
// refuses "..", absolute paths and symbolic links.
import { facility } from "./bridge";
import { base64ToBytes, bytesToBase64 } from "./binary";

export type BaseFolder = "appData" | "localData";

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
}

export function exists(path: string, base: BaseFolder = "appData"): Promise<boolean> {
  return facility<boolean>("fs.exists", { path, base });
}

/** Creates the folder and any missing parents. */
export async function createDir(path: string, base: BaseFolder = "appData"): Promise<void> {
  await facility("fs.createDir", { path, base });
}

/** Writes the whole file at once (a reader never sees half of it). */
export async function writeBinaryFile(
  path: string,
  bytes: Uint8Array,
  base: BaseFolder = "appData",
): Promise<void> {
  await facility("fs.writeBinary", { path, base, data: bytesToBase64(bytes) });
}

export async function readBinaryFile(path: string, base: BaseFolder = "appData"): Promise<Uint8Array> {
  return base64ToBytes(await facility<string>("fs.readBinary", { path, base }));
}

/** The folder's entries, by name. */
export function readDir(path: string, base: BaseFolder = "appData"): Promise<DirEntry[]> {
  return facility<DirEntry[]>("fs.readDir", { path, base });
}

/** Removes a file, or a folder with everything in it when `recursive`. */
export async function remove(
  path: string,
  options: { recursive?: boolean; base?: BaseFolder } = {},
): Promise<void> {
  await facility("fs.remove", {
    path,
    base: options.base ?? "appData",
    recursive: options.recursive ?? false,
  });
}
