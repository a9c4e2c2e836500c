import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import { startStandin, type Standin } from "../src/server.js";
import type { Fixture } from "../src/state.js";

const fixture = JSON.parse(readFileSync(new URL("../fixtures/demo-restaurant.json", import.meta.url), "utf8")) as Fixture;
let standin: Standin;

before(async () => {
  standin = await startStandin({ port: 0, fixture, control: true });
});
after(() => standin.close());

describe("refuse-connections", () => {
  it("refuses connections for the time asked, then answers again with its data", async () => {
    const before = standin.state.orders.length;
    const answer = await fetch(standin.url + "/__standin/refuse-connections", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ forMs: 300 }),
    });
    assert.equal(answer.status, 204);
    await new Promise((r) => setTimeout(r, 50));
    await assert.rejects(fetch(standin.url + "/api/health"), (e: Error & { cause?: { code?: string } }) => {
      assert.equal(e.cause?.code, "ECONNREFUSED");
      return true;
    });
    await new Promise((r) => setTimeout(r, 500));
    const back = await fetch(standin.url + "/api/health");
    assert.equal(back.status, 200);
    assert.equal(standin.state.orders.length, before);
  });
});
