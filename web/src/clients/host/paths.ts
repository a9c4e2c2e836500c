// The application's folders, as absolute paths, and joining path parts.
import { facility } from "./bridge";

export function appDataDir(): Promise<string> {
  return facility<string>("path.appDataDir");
}

export function localDataDir(): Promise<string> {
  return facility<string>("path.localDataDir");
}

/** The parts joined with "/", empty parts left out. */
export function join(...parts: string[]): Promise<string> {
  return facility<string>("path.join", { parts });
}
