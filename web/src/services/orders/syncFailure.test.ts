import { describe, expect, it } from "vitest";
import { BackendError, REQUEST_TIMED_OUT, SESSION_EXPIRED } from "../../clients/cloud/backendRequest";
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
