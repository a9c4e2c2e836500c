// What every browser test needs: the page built with Vite into a fresh folder,
// a loopback static server (optionally under the host's script policy), Debian's
// Chromium with the flags this closed network needs, and pages that collect
// their console errors.
import { createHash } from "node:crypto";
import {
  cpSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  renameSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { after, before } from "node:test";
import { chromium, type Browser, type Page } from "playwright-core";
import { build } from "vite";
import { startStandin, type RunningStandin } from "../standin";

/** The web project folder (holding vite.config.ts). */
export const WEB_DIR = join(import.meta.dirname, "..", "..");

/** The script policy the host sends with its documents. */
export const HOST_CSP =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; connect-src 'self' http://127.0.0.1:* ws://127.0.0.1:*; img-src 'self' data: https:";

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

/** A free loopback port (for a server a test starts later, e.g. a cloud that comes back). */
export function freePort(): Promise<number> {
  return new Promise((resolve) => {
    const probe = createServer().listen(0, "127.0.0.1", () => {
      const { port } = probe.address() as AddressInfo;
      probe.close(() => resolve(port));
    });
  });
}

export interface BuiltPage {
  outDir: string;
  remove(): void;
}

/** The build settings `buildPage` derives from the backend URL. */
const URL_SETTINGS = [
  "CVL_BACKEND_URL",
  "CVL_GEOCODING_URL",
  "CVL_POSTCODES_URL",
  "CVL_MAP_TILE_URL",
  "CVL_QR_IMAGE_URL",
] as const;

function setUrlSettings(backendUrl: string): void {
  process.env.CVL_BACKEND_URL = backendUrl;
  // The map services are the same stand-in's loopback copies (the built-in
  // ones on localhost:5000 are a station's, outside the test's policy).
  const base = backendUrl.replace(/\/api\/?$/, "");
  process.env.CVL_GEOCODING_URL = base + "/geo/search";
  process.env.CVL_POSTCODES_URL = base + "/geo";
  process.env.CVL_MAP_TILE_URL = base + "/geo/tiles/{z}/{x}/{y}.png";
  process.env.CVL_QR_IMAGE_URL = base + "/qr";
}

async function viteBuild(root: string, outDir: string): Promise<void> {
  await build({
    configFile: join(WEB_DIR, "vite.config.ts"),
    root,
    logLevel: "warn",
    build: { outDir, emptyOutDir: true },
  });
}

// Every suite's page differs only in its backend's origin, so a run of the
// suite (CVL_PAGE_CACHE set by run-browser-tests.sh) builds each page once
// against a stand-in origin and gives each suite a copy with its own origin
// written in: a Vite build costs far more than the copy.
const PLACEHOLDER_BASE = "http://cvl-page-backend.invalid:1";
const TEXT_FILE = /\.(html|js|mjs|css|json|svg|webmanifest|txt)$/;

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function processAlive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/** The cached build for `root` and `suffix` (the backend URL's part after its base), built once per run. */
async function cachedBuild(cacheDir: string, root: string, suffix: string): Promise<string> {
  const settings = Object.entries(process.env)
    .filter(([name]) => name.startsWith("CVL_") && !(URL_SETTINGS as readonly string[]).includes(name))
    .filter(([name]) => name !== "CVL_PAGE_CACHE")
    .sort(([a], [b]) => a.localeCompare(b));
  const key = createHash("sha256")
    .update(JSON.stringify({ root, suffix, settings }))
    .digest("hex")
    .slice(0, 16);
  const done = join(cacheDir, key);
  const lock = join(cacheDir, key + ".lock");
  for (;;) {
    if (existsSync(done)) return done;
    try {
      mkdirSync(lock);
    } catch {
      // Another suite is building it; take over only from one that died.
      const owner = Number(readFileSafe(join(lock, "pid")));
      if (owner && !processAlive(owner)) rmSync(lock, { recursive: true, force: true });
      await sleep(200);
      continue;
    }
    try {
      writeFileSync(join(lock, "pid"), String(process.pid));
      const staging = join(cacheDir, key + ".staging-" + process.pid);
      setUrlSettings(PLACEHOLDER_BASE + suffix);
      await viteBuild(root, staging);
      renameSync(staging, done);
      return done;
    } finally {
      rmSync(lock, { recursive: true, force: true });
    }
  }
}

function readFileSafe(path: string): string {
  try {
    return readFileSync(path, "utf8");
  } catch {
    return "";
  }
}

/** Copies `from` into `to`, writing `base` where the build has the stand-in origin. */
function copyWithBase(from: string, to: string, base: string): void {
  mkdirSync(to, { recursive: true });
  for (const entry of readdirSync(from, { withFileTypes: true })) {
    const source = join(from, entry.name);
    const target = join(to, entry.name);
    if (entry.isDirectory()) copyWithBase(source, target, base);
    else if (TEXT_FILE.test(entry.name)) {
      writeFileSync(target, readFileSync(source, "utf8").split(PLACEHOLDER_BASE).join(base));
    } else cpSync(source, target);
  }
}

/**
 * Builds the page (or a harness folder with its own index.html) into a fresh
 * temporary folder, with the cloud API base fixed to `backendUrl`, the map
 * services to the "/geo" paths beside it and the QR image service to "/qr".
 */
export async function buildPage(backendUrl: string, root: string = WEB_DIR): Promise<BuiltPage> {
  const outDir = mkdtempSync(join(tmpdir(), "cvl-page-"));
  const cacheDir = process.env.CVL_PAGE_CACHE;
  if (cacheDir) {
    const base = backendUrl.replace(/\/api\/?$/, "");
    copyWithBase(await cachedBuild(cacheDir, root, backendUrl.slice(base.length)), outDir, base);
    setUrlSettings(backendUrl);
  } else {
    setUrlSettings(backendUrl);
    await viteBuild(root, outDir);
  }
  return { outDir, remove: () => rmSync(outDir, { recursive: true, force: true }) };
}

export interface StaticServer {
  /** Ends with "/". */
  url: string;
  close(): Promise<void>;
}

/** Serves a folder on loopback; documents carry the host's script policy unless `csp` is false. */
export function serveFolder(root: string, options: { csp?: boolean } = {}): Promise<StaticServer> {
  const withCsp = options.csp ?? true;
  const server: Server = createServer((request, response) => {
    const path = new URL(request.url ?? "/", "http://page").pathname;
    if (path === "/favicon.ico") return void response.writeHead(204).end();
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    if (!file.startsWith(root) || !existsSync(file)) return void response.writeHead(404).end();
    response.writeHead(200, {
      "Content-Type": TYPES[extname(file)] ?? "application/octet-stream",
      ...(withCsp && extname(file) === ".html" ? { "Content-Security-Policy": HOST_CSP } : {}),
    });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () =>
      resolve({
        url: "http://127.0.0.1:" + (server.address() as AddressInfo).port + "/",
        close: () => new Promise<void>((done) => server.close(() => done())),
      }),
    ),
  );
}

export const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--no-first-run",
  "--disable-sync",
];

/** Debian's Chromium (or $CHROMIUM); Playwright gives every launch a fresh --user-data-dir. */
export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: CHROMIUM_FLAGS,
  });
}

export interface OpenedPage {
  page: Page;
  /** Console errors and uncaught page errors, in order. */
  problems: string[];
  close(): Promise<void>;
}

export interface OpenOptions {
  /** Runs before the page's own scripts, as the host's injected scripts do. */
  init?: string;
  viewport?: { width: number; height: number };
  /**
   * Mark the demo restaurant's setup tour finished, so it does not open by
   * itself for a manager: its backdrop would cover the screen a suite is
   * testing. `openStation` does this unless `setupTourDue` is set.
   */
  finishSetupTour?: boolean;
  /** For `openStation`: leave the setup tour due. */
  setupTourDue?: boolean;
}

const DEMO_TENANT_ID = "3f6c1a52-8f1e-4c3b-9a57-2d1e6b0c9a10";

const FINISH_SETUP_TOUR =
  "try { localStorage.setItem(" +
  JSON.stringify("cvl_onboarding_v1_" + DEMO_TENANT_ID) +
  ", JSON.stringify({ completed: [], finishedAt: '2026-01-01T00:00:00.000Z' })); } catch {}";

/** Opens `url` in a fresh browser context (its own storage). */
export async function openPage(
  browser: Browser,
  url: string,
  options: OpenOptions = {},
): Promise<OpenedPage> {
  const context = await browser.newContext(options.viewport ? { viewport: options.viewport } : {});
  const page = await context.newPage();
  const problems: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  page.on("pageerror", (error) => problems.push(error.message));
  if (options.finishSetupTour) await page.addInitScript(FINISH_SETUP_TOUR);
  if (options.init) await page.addInitScript(options.init);
  await page.goto(url);
  return { page, problems, close: () => context.close() };
}

/** The demo restaurant's sign-in: "<role>@demo.test" with the password "demo-<role>". */
export const DEMO_ROLES = ["manager", "cashier", "waiter", "chef", "delivery", "display", "kiosk"] as const;

/** Opens the page as a station in `mode` and waits until the shell took that mode. */
export async function openStation(
  browser: Browser,
  pageUrl: string,
  mode: string,
  options: OpenOptions = {},
): Promise<OpenedPage> {
  const url = pageUrl + (pageUrl.includes("?") ? "&" : "?") + "mode=" + encodeURIComponent(mode);
  const opened = await openPage(browser, url, {
    viewport: { width: 1366, height: 800 },
    finishSetupTour: !options.setupTourDue,
    ...options,
  });
  await opened.page.waitForFunction(
    (m) => document.querySelector(".cvl-shell")?.getAttribute("data-entry-mode") === m,
    mode,
  );
  return opened;
}

/** Waits for the sign-in dialog that opens by itself and signs a demo role in with it. */
export async function signInAs(page: Page, who: string): Promise<void> {
  await page.waitForSelector(".cvl-login input[name=email]", { timeout: 10000 });
  await page.fill(".cvl-login input[name=email]", who + "@demo.test");
  await page.fill(".cvl-login input[name=password]", "demo-" + who);
  await page.click(".cvl-login-submit");
  await page.waitForFunction(
    () => {
      const layout = document.querySelector(".cvl-shell")?.getAttribute("data-layout");
      return layout !== "sign-in" && layout !== "loading";
    },
    undefined,
    { timeout: 10000 },
  );
}

/** A staff session on the stand-in, as the page's sign-in makes one. */
export interface StandinSession {
  token: string;
  tenantId: string;
}

/** Signs in on the stand-in's API (the demo manager unless told otherwise). */
export async function standinSession(
  standinUrl: string,
  email = "manager@demo.test",
  password = "demo-manager",
): Promise<StandinSession> {
  const r = await fetch(standinUrl + "/api/auth/staff-login", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, password, tenantId: null, clientProduct: "full" }),
  });
  return (await r.json()) as StandinSession;
}

/** A call to the stand-in's API (`path` under "/api") as `session`, its restaurant in the query and headers. */
export function standinCall(
  standinUrl: string,
  session: StandinSession,
  path: string,
  method = "GET",
  body?: unknown,
): Promise<Response> {
  const query = (path.includes("?") ? "&" : "?") + "tenantId=" + session.tenantId;
  return fetch(standinUrl + "/api" + path + query, {
    method,
    headers: {
      "Content-Type": "application/json",
      Authorization: "Bearer " + session.token,
      "X-Tenant-Id": session.tenantId,
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

export interface StandinSuite {
  standin: RunningStandin;
  built: BuiltPage;
  server: StaticServer;
  browser: Browser;
  /** Settles once the fields are there; the set-up runs once, whoever asks first. */
  ready(): Promise<void>;
}

/**
 * A suite's usual set-up, registered as its before/after hooks: the cloud
 * stand-in, the page (or a harness page from `root`) built against it and
 * served under the host's policy unless `csp` is false, and one Chromium.
 * A file's own top-level `before` awaits `suite.ready()` first: the test
 * runner starts top-level `before` hooks side by side. Its `after` hooks run
 * one by one in the order they are registered, so a file's own teardown that
 * needs the browser is registered before this.
 */
export function standinSuite(options: { root?: string; csp?: boolean } = {}): StandinSuite {
  let setUp: Promise<void> | undefined;
  const suite = {
    ready: () =>
      (setUp ??= (async () => {
        suite.standin = await startStandin();
        suite.built = await buildPage(suite.standin.url + "/api", options.root);
        suite.server = await serveFolder(suite.built.outDir, { csp: options.csp });
        suite.browser = await launchChromium();
      })()),
  } as StandinSuite;
  before(() => suite.ready());
  after(async () => {
    await suite.browser?.close();
    await suite.server?.close();
    await suite.standin?.stop();
    suite.built?.remove();
  });
  return suite;
}
