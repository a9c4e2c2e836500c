// The recording fake host as a page init script, for browser tests that run
// the page as if inside the station host, and a way to read what it saw.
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
