// The stand-in answers the four sign-ins as the station's providers send them,
// and its call-control poll rings the demo restaurant's loyalty customer.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startPhoneStandin, type PhoneStandin } from "../src/standin.js";

async function call(
  url: string,
  init: { bearer?: string; json?: unknown; form?: Record<string, string> } = {},
) {
  const headers: Record<string, string> = {};
  if (init.bearer) headers.Authorization = "Bearer " + init.bearer;
  let body: string | undefined;
  if (init.form) {
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    body = new URLSearchParams(init.form).toString();
  } else if (init.json !== undefined) {
    headers["Content-Type"] = "application/json";
    body = JSON.stringify(init.json);
  }
  const response = await fetch(url, { method: body ? "POST" : "GET", headers, body });
  const text = await response.text();
  return { status: response.status, body: (text ? JSON.parse(text) : {}) as Record<string, any> };
}

describe("phone-system stand-in", () => {
  let standin: PhoneStandin;
  const user = { username: "station", password: "standin" };
  before(
    async () => (standin = await startPhoneStandin({ firstCallAfterMs: 0, callEveryMs: 50, ringForMs: 80 })),
  );
  after(() => standin.close());

  it("signs in each system's way, refuses wrong credentials, and guards the health paths", async () => {
    const threeCx = await call(standin.url + "/webclient/api/Login/GetAccessToken", {
      json: { SecurityCode: "", ...user },
    });
    assert.equal(threeCx.status, 200);
    const token = threeCx.body.Token.access_token as string;
    const answers = [
      await call(standin.url + "/restapi/oauth/token", { form: { grant_type: "password", ...user } }),
      await call(standin.url + "/restapi/oauth/token", {
        form: { grant_type: "urn:ietf:params:oauth:grant-type:jwt-bearer", assertion: "standin-jwt" },
      }),
      await call(standin.url + "/api/v1/oauth/token", { json: { grant_type: "password", ...user } }),
    ];
    for (const a of answers) assert.deepEqual([a.status, a.body.access_token], [200, token]);
    assert.equal((await call(standin.url + "/api/authenticate", { json: user })).body.token, token);

    assert.equal(
      (await call(standin.url + "/api/authenticate", { json: { ...user, password: "x" } })).status,
      401,
    );
    assert.equal((await call(standin.url + "/api/status")).status, 401);
    assert.equal((await call(standin.url + "/api/status", { bearer: token })).status, 200);
    assert.equal((await call(standin.url + "/restapi/v1.0", { bearer: token })).body.uri, "/restapi/v1.0");

    standin.failSignIns(1);
    assert.equal((await call(standin.url + "/api/authenticate", { json: user })).status, 500);
    assert.equal((await call(standin.url + "/api/authenticate", { json: user })).status, 200);
  });

  it("rings the demo restaurant's loyalty customer, then a caller nobody knows", async () => {
    const token = (await call(standin.url + "/api/authenticate", { json: user })).body.token as string;
    assert.equal(standin.callers[0].name, "Ava Thompson");
    const seen = new Map<string, string>();
    for (let i = 0; i < 20 && seen.size < 3; i++) {
      const poll = await call(standin.url + "/callcontrol", { bearer: token });
      for (const c of poll.body as unknown as { id: string; Caller: string }[]) seen.set(c.id, c.Caller);
      await new Promise((r) => setTimeout(r, 20));
    }
    // The n-th call comes from the n-th caller in turn, whenever the poll looks.
    for (const [id, caller] of seen) {
      const n = Number(id.replace("standin-call-", ""));
      assert.equal(caller, n % 2 === 1 ? "07700 900123" : "07700 900777", id);
    }
    assert.deepEqual(new Set(seen.values()), new Set(["07700 900123", "07700 900777"]));
  });
});
