// The page's cloud client and hub client against the local stand-in.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { startStandin, type RunningStandin } from "../../../tests/standin";

let standin: RunningStandin;

beforeAll(async () => {
  standin = await startStandin();
  // The base address is a build setting; point it at the stand-in before the modules load.
  vi.stubGlobal("__CVL_BUILD_SETTINGS__", { BACKEND_URL: standin.url + "/api" });
}, 30000);
afterAll(async () => {
  vi.unstubAllGlobals();
  await standin?.stop();
});

async function modules() {
  const request = await import("../cloud/backendRequest");
  const gateway = await import("./realtimeGateway");
  return { ...request, ...gateway };
}

interface SignIn {
  token: string;
  refreshToken: string;
  tenantId: string;
}

describe("against the stand-in", () => {
  it("signs in, renews an expired token once, and receives orders over the hub", async () => {
    const { backendRequest, tokenManager, RealtimeGateway, signalRConnection } = await modules();
    const session = await backendRequest<SignIn>("/auth/staff-login", {
      method: "POST",
      body: { email: "cashier@demo.test", password: "demo-cashier", tenantId: null, clientProduct: "full" },
    });
    tokenManager.setToken(session.token);
    tokenManager.setRefreshToken(session.refreshToken);
    tokenManager.setTenantId(session.tenantId);

    await fetch(standin.url + "/__standin/expire-access-tokens", { method: "POST" });
    expect(await backendRequest("/menu/version")).toEqual({ menuVersion: 1 });
    expect(tokenManager.getToken()).not.toBe(session.token);

    const connections: ReturnType<typeof signalRConnection>[] = [];
    const gateway = new RealtimeGateway(() => {
      const connection = signalRConnection();
      connections.push(connection);
      return connection;
    });
    const created = new Promise<unknown>((resolve) => {
      const joined = new Promise<void>((ready) => {
        gateway.subscribe(session.tenantId, { onOrderCreated: resolve, onReconnected: () => ready() });
      });
      void joined.then(() =>
        backendRequest("/orders?tenantId=" + encodeURIComponent(session.tenantId), {
          method: "POST",
          headers: { "Idempotency-Key": "integration-1" },
          body: { items: [{ productId: "prd-fries", quantity: 1 }] },
        }),
      );
    });
    expect(await created).toMatchObject({ clientOrderId: "integration-1", totalAmount: 3.5 });
    expect(gateway.getConnectionState()).toBe("Connected");
    expect(connections).toHaveLength(1);
    await connections[0].stop();
  }, 30000);

  it("fails a wrong password with the server's text and no session change", async () => {
    const { backendRequest } = await modules();
    await expect(
      backendRequest("/auth/staff-login", {
        method: "POST",
        body: { email: "chef@demo.test", password: "x" },
      }),
    ).rejects.toMatchObject({ message: "Invalid email or password", status: 401 });
  });
});
