// Starts the stand-in: CVL_STANDIN_PORT (default 5000), CVL_STANDIN_FIXTURE
// (default the demo restaurant), CVL_STANDIN_TOKEN_TTL_SECONDS (default 3600)
// CVL_STANDIN_CONTROL=1 for the test-only paths and CVL_STANDIN_STATE_FILE to
// keep sessions, orders and tables across restarts. Loopback only.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { startStandin } from "./server.js";
import type { Fixture } from "./state.js";

const here = dirname(fileURLToPath(import.meta.url));
const fixturePath = process.env.CVL_STANDIN_FIXTURE || join(here, "..", "fixtures", "demo-restaurant.json");
const port = Number(process.env.CVL_STANDIN_PORT ?? "5000");
const ttlSeconds = Number(process.env.CVL_STANDIN_TOKEN_TTL_SECONDS ?? "3600");

const fixture = JSON.parse(readFileSync(fixturePath, "utf8")) as Fixture;
const standin = await startStandin({
  port: Number.isInteger(port) && port >= 0 ? port : 5000,
  fixture,
  tokenTtlMs: (Number.isFinite(ttlSeconds) && ttlSeconds > 0 ? ttlSeconds : 3600) * 1000,
  control: process.env.CVL_STANDIN_CONTROL === "1",
  log: (line) => console.log("[standin] " + line),
  stateFile: process.env.CVL_STANDIN_STATE_FILE || undefined,
});
console.log("[standin] listening on " + standin.url);
// The sign-in a person trying the station needs first.
console.log("[standin] sign in to " + fixture.tenant.name + " as:");
for (const s of fixture.staff) console.log("[standin]   " + s.email + " / " + s.password + "  (" + s.role + ")");
for (const office of fixture.headOffices ?? []) {
  const branches = office.branches.map((b) => b.tenant.name).join(", ") || "no branches yet";
  console.log("[standin] head office " + office.tenant.name + " (" + branches + "):");
  console.log("[standin]   " + office.account.email + " / " + office.account.password);
}
for (const other of fixture.otherTenants ?? []) {
  console.log("[standin] and to " + other.name + " (no tables yet) as:");
  for (const s of other.staff ?? []) console.log("[standin]   " + s.email + " / " + s.password + "  (" + s.role + ")");
}

const stop = () => {
  void standin.close().then(() => process.exit(0));
};
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
