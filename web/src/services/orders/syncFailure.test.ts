import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  backendRequest,
  BackendError,
  REQUEST_TIMED_OUT,
  SESSION_EXPIRED,
  setTransportForTests,
} from "../../clients/cloud/backendRequest";
import { setTokenManagerStationMode, tokenManager } from "../../clients/cloud/tokenManager";
import type { TransportResponse } from "../../clients/cloud/transport";
import { spendsARetry } from "./syncFailure";

describe("spendsARetry", () => {
  it.each([
    ["a 400", new BackendError("Bad", 400), true],
    ["a 404", new BackendError("Not found", 404), true],
    ["a 422", new BackendError("Unknown product", 422), true],
    ["an unreadable payload", new SyntaxError("Unexpected token"), true],
    ["a 408", new BackendError("Request failed (408)", 408), false],
    ["a 429", new BackendError("Request failed (429)", 429), false],
    ["a 500", new BackendError("Request failed (500)", 500), false],
    ["a 503", new BackendError("Request failed (503)", 503), false],
    ["a refused connection", new BackendError("Network error — could not reach x. Failed to fetch"), false],
    ["a time-out", new BackendError(REQUEST_TIMED_OUT), false],
    ["an expired session", new BackendError(SESSION_EXPIRED), false],
    ["a failing host call", "fake failure", false],
  ])("%s: %s", (_, error, spends) => {
    expect(spendsARetry(error)).toBe(spends);
  });
});

// The order post's failure as the cloud client throws it, after a 401 on the
// first try: only the cloud's answer to the order itself spends a retry.
describe("spendsARetry after a token refresh", () => {
  beforeEach(() => {
    localStorage.clear();
    setTokenManagerStationMode("pos");
    tokenManager.setToken("old");
    tokenManager.setRefreshToken("refresh-1");
  });
  afterEach(() => setTransportForTests(null));

  const unauthorised = { status: 401, text: '{"error":"Token expired"}' };
  const renewed = { status: 200, text: '{"token":"new"}' };
  it.each<[string, Partial<TransportResponse>[], boolean]>([
    ["the refresh answering 400", [{ status: 400, text: '{"error":"refreshToken is required"}' }], false],
    ["the refresh answering 404", [{ status: 404, text: '{"error":"Session not found"}' }], false],
    ["the refresh answering 503", [{ status: 503, text: "" }], false],
    ["the retried post answering 403", [renewed, { status: 403, text: '{"error":"Forbidden"}' }], false],
    ["the retried post answering 401", [renewed, unauthorised], false],
    ["the retried post answering 422", [renewed, { status: 422, text: '{"error":"Unknown product"}' }], true],
  ])("%s", async (_, answers, spends) => {
    const queued = [unauthorised, ...answers];
    setTransportForTests(async () => ({ status: 200, statusText: "", text: "", ...queued.shift() }));
    const failure = await backendRequest("/orders", { method: "POST", body: {} }).then(
      () => undefined,
      (e: unknown) => e,
    );
    expect(failure).toBeInstanceOf(BackendError);
    expect(spendsARetry(failure)).toBe(spends);
  });
});
