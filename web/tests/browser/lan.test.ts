// The LAN link end to end: the host's real LAN server (the lan_server_host
// program of the host build) and the page's own clients in Chromium pages:
// one page broadcasts through OrderBroadcastService, two pages listen with
// LocalWebSocketClient. Counts are taken on both sides: connections in the
// server's log, messages in the pages' handlers, sockets in the pages.
import assert from "node:assert/strict";
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, before, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { buildPage, launchChromium, serveFolder, type BuiltPage, type StaticServer } from "./browserHarness";
// The harness page's globals (window.cvlLan).
import type {} from "./lan-harness/main";

const web = join(import.meta.dirname, "..", "..");
const hostProgram = process.env.CVL_LAN_SERVER_HOST ?? join(web, "..", "build", "tests", "lan_server_host");
const NEW_CONNECTION = "✅ New WebSocket connection from ";

interface HostAnswer {
  ok: boolean;
  value?: unknown;
  error?: string;
  code?: string;
}

// One run of the host program: calls go in on standard input, answers and
// the server's log lines come back on standard output.
class StationHost {
  readonly log: string[] = [];
  private readonly waiting = new Map<number, (answer: HostAnswer) => void>();
  private nextId = 1;
  private readonly exited: Promise<void>;

  constructor(private readonly child: ChildProcess) {
    this.exited = new Promise((resolve) => child.once("exit", () => resolve()));
    createInterface({ input: child.stdout! }).on("line", (line) => {
      if (!line.startsWith("= ")) return void this.log.push(line);
      const answer = JSON.parse(line.slice(2)) as HostAnswer & { id: number };
      this.waiting.get(answer.id)?.(answer);
      this.waiting.delete(answer.id);
    });
  }

  static start(): StationHost {
    assert.ok(existsSync(hostProgram), "build the host first: " + hostProgram + " is missing");
    return new StationHost(spawn(hostProgram, [], { stdio: ["pipe", "pipe", "inherit"] }));
  }

  call(name: string, args: Record<string, unknown>): Promise<HostAnswer> {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.waiting.set(id, resolve);
      this.child.stdin!.write(JSON.stringify({ id, name, args }) + "\n");
    });
  }

  count(text: string): number {
    return this.log.filter((line) => line.includes(text)).length;
  }

  // The end of its input shuts the station down at once, sockets and all.
  async stop(): Promise<void> {
    this.child.stdin!.end();
    await this.exited;
  }
}

let page_: BuiltPage;
let server: StaticServer;
let pageUrl: string;
let browser: Browser;
let lanPort: number;
let host: StationHost | undefined;
// What the page asked the host to start, before the port is moved.
const startCalls: Record<string, unknown>[] = [];

function freePort(): Promise<number> {
  return new Promise((resolve) => {
    const probe = createServer().listen(0, "0.0.0.0", () => {
      const { port } = probe.address() as AddressInfo;
      probe.close(() => resolve(port));
    });
  });
}

async function until(what: string, condition: () => boolean | Promise<boolean>, ms = 10000): Promise<void> {
  const end = Date.now() + ms;
  while (!(await condition())) {
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

async function openPage(fakeClock: boolean): Promise<Page> {
  const page = await browser.newPage();
  // The listeners' timers run on a clock the test moves, so that the 5 s
  // reconnection comes at once and later ticks can be checked too.
  if (fakeClock) await page.clock.install();
  // The page asks for the station port 8765; the test's host binds a free
  // port instead, so that a station running on this machine is not disturbed.
  await page.exposeFunction("cvlHostInvoke", (name: string, args: Record<string, unknown>) => {
    if (name === "start_local_websocket_server") {
      startCalls.push(args);
      args = { ...args, port: lanPort };
    }
    return host!.call(name, args);
  });
  await page.goto(pageUrl);
  await page.waitForFunction(() => document.title === "ready");
  return page;
}

before(async () => {
  page_ = await buildPage("http://127.0.0.1:9/api", join(import.meta.dirname, "lan-harness"));
  server = await serveFolder(page_.outDir, { csp: false });
  pageUrl = server.url;
  browser = await launchChromium();
  lanPort = await freePort();
});

after(async () => {
  await browser?.close();
  await host?.stop();
  await server?.close();
  page_?.remove();
});

it("delivers each broadcast once to both listeners, and each reconnects once after the server restarts", async () => {
  host = StationHost.start();
  const pos = await openPage(false);
  await pos.evaluate(() => window.cvlLan.service().initialize());
  assert.deepEqual(
    startCalls.map((args) => [args.port, args.deviceType]),
    [[8765, "pos"]],
  );

  const url = "ws://127.0.0.1:" + lanPort;
  const listeners = [await openPage(true), await openPage(true)];
  for (const page of listeners)
    await page.evaluate((url) => window.cvlLan.listen(url, ["new_order", "order_status_update"]), url);
  await until("two connections", () => host!.count(NEW_CONNECTION) === 2);

  await pos.evaluate(() => window.cvlLan.service().broadcastOrder({ id: "A1", status: "pending" }, "pos"));
  assert.equal(host.count("✅ [broadcast_order] Message sent successfully to 2 receivers"), 1);
  await until("both deliveries", () => host!.count("✅ [WebSocket] Message sent to client") === 2);
  for (const page of listeners) {
    await until("the order in the page", () =>
      page.evaluate(() => window.cvlLan.received.new_order.length > 0),
    );
  }

  // The station restarts: the server goes down with its process and comes
  // back on the same port, started again by the page.
  await host.stop();
  for (const page of listeners)
    await until("the lost connection", async () => !(await page.evaluate(() => window.cvlLan.connected())));
  host = StationHost.start();
  await pos.evaluate(async () => {
    window.cvlLan.service().stop();
    await window.cvlLan.service().initialize();
  });
  assert.ok(await pos.evaluate(() => window.cvlLan.service().isServerRunning()));
  assert.equal(host.count("✅ Local WebSocket server started on port " + lanPort), 1, host.log.join("\n"));

  for (const page of listeners) await page.clock.runFor(5000);
  for (const page of listeners)
    await until("the reconnection", () => page.evaluate(() => window.cvlLan.connected()));
  // Later ticks of the reconnect timer make no further attempt.
  for (const page of listeners) await page.clock.runFor(30000);
  await until("two connections again", () => host!.count(NEW_CONNECTION) === 2);

  await pos.evaluate(async () => {
    await window.cvlLan.service().broadcastOrderStatusUpdate("A1", "ready");
    await window.cvlLan.service().broadcastOrder({ id: "B2", status: "pending" }, "pos");
  });
  await until("both deliveries", () => host!.count("✅ [WebSocket] Message sent to client") === 4);
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.equal(host.count(NEW_CONNECTION), 2);
  for (const page of listeners) {
    const seen = await page.evaluate(() => ({
      sockets: window.cvlLan.sockets,
      received: window.cvlLan.received,
    }));
    assert.deepEqual(seen.sockets, { made: 2, opened: 2 });
    assert.deepEqual(seen.received, {
      new_order: [
        { id: "A1", status: "pending" },
        { id: "B2", status: "pending" },
      ],
      order_status_update: [{ order_id: "A1", status: "ready" }],
    });
  }
});

it("with a station key set, admits the listener that carries it and refuses the one without", async () => {
  await host?.stop();
  host = StationHost.start();
  const pos = await openPage(false);
  await pos.evaluate(async () => {
    localStorage.setItem("restaurant_settings", JSON.stringify({ stationKey: "k3y/one+" }));
    window.cvlLan.service().stop();
    await window.cvlLan.service().initialize();
  });
  assert.equal(startCalls.at(-1)?.stationKey, "k3y/one+");

  const base = "ws://127.0.0.1:" + lanPort;
  const keyed = await openPage(true);
  const bare = await openPage(true);
  await keyed.evaluate((url) => window.cvlLan.listen(url, ["new_order"]), base + "/?stationKey=k3y%2Fone%2B");
  // The refused upgrade fails the bare listener's connect.
  const bareOutcome = await bare.evaluate(
    (url) =>
      window.cvlLan.listen(url, ["new_order"]).then(
        () => "connected",
        () => "refused",
      ),
    base,
  );
  assert.equal(bareOutcome, "refused");
  await until("one connection", () => host!.count(NEW_CONNECTION) === 1);
  await until("one refusal", () => host!.count("Refused a station without the restaurant's key") >= 1);
  assert.ok(!host.log.some((line) => line.includes("k3y")), "the key stays out of the host's log");

  await pos.evaluate(() => window.cvlLan.service().broadcastOrder({ id: "K1", status: "pending" }, "pos"));
  await until("the keyed delivery", () =>
    keyed.evaluate(() => window.cvlLan.received.new_order.length === 1),
  );
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.deepEqual(await bare.evaluate(() => window.cvlLan.received.new_order ?? []), []);
  assert.equal(await bare.evaluate(() => window.cvlLan.connected()), false);
});

it("counts the LAN port held by another station process as a server that runs already", async () => {
  await host?.stop();
  const holder = StationHost.start();
  host = holder;
  const first = await openPage(false);
  await first.evaluate(() => window.cvlLan.service().initialize());
  assert.equal(
    holder.count("✅ Local WebSocket server started on port " + lanPort),
    1,
    holder.log.join("\n"),
  );

  // A second station process on the same machine: its bind finds the port taken.
  host = StationHost.start();
  const second = await openPage(false);
  const running = await second.evaluate(async () => {
    await window.cvlLan.service().initialize();
    return window.cvlLan.service().isServerRunning();
  });
  assert.equal(running, true);
  assert.equal(host.count("✅ Local WebSocket server started"), 0, host.log.join("\n"));
  await holder.stop();
});
