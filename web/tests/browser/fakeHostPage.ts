// A page inside the recording fake host: the script that installs it before
// the page's own, its recorded state, and waiting for what it records.
import type { Page } from "playwright-core";
import { installFakeHost, type FakeHostOptions, type FakeHostState } from "../fakeHostOutbox";

/** The fake host, set up before the page's scripts, with storage entries of this station. */
export function hostScript(options: FakeHostOptions, storage: Record<string, string> = {}): string {
  return (
    "var __name = (f) => f;" +
    "(" +
    installFakeHost.toString() +
    ")(" +
    JSON.stringify({ http: true, ...options }) +
    ");" +
    "if (!sessionStorage.getItem('cvl.test.seeded')) {" +
    "sessionStorage.setItem('cvl.test.seeded', '1');" +
    "for (const [k, v] of Object.entries(" +
    JSON.stringify(storage) +
    ")) localStorage.setItem(k, v); }"
  );
}

export function fakeHost(page: Page): Promise<FakeHostState> {
  return page.evaluate(() => (window as unknown as { __fakeHost: FakeHostState }).__fakeHost);
}

/** Reads until `ok` holds, every 200 ms, for at most `ms`. */
export async function until<T>(
  read: () => Promise<T>,
  ok: (value: T) => boolean,
  what: string,
  ms = 15000,
): Promise<T> {
  const end = Date.now() + ms;
  for (;;) {
    const value = await read();
    if (ok(value)) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what + ": " + JSON.stringify(value));
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}
