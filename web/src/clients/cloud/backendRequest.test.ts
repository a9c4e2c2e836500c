import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { apiUrl, normaliseApiBase } from "./apiBase";
import { backendRequest, BackendError, setTransportForTests } from "./backendRequest";
import { setTokenManagerStationMode, tokenManager } from "./tokenManager";
import type { TransportRequest, TransportResponse } from "./transport";

type Answer = Partial<TransportResponse> | Error | "hang";

/** A transport that answers from a queue and records every request. */
function queue(...answers: Answer[]) {
  const requests: TransportRequest[] = [];
  setTransportForTests(async (request) => {
    requests.push(request);
    const answer = answers.shift() ?? { status: 200, text: "" };
    if (answer === "hang") {
      return new Promise<TransportResponse>((_, reject) =>
        request.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError"))),
      );
    }
    if (answer instanceof Error) throw answer;
    return { status: 200, statusText: "", text: "", ...answer };
  });
  return requests;
}

async function failureOf(promise: Promise<unknown>): Promise<BackendError> {
  try {
    await promise;
  } catch (e) {
    return e as BackendError;
  }
  throw new Error("the request succeeded");
}

beforeEach(() => {
  localStorage.clear();
  setTokenManagerStationMode("pos");
});
afterEach(() => {
  setTransportForTests(null);
  vi.useRealTimers();
});

describe("addresses", () => {
  it.each([
    ["https://api.example.test/api/", "/orders", "https://api.example.test/api/orders"],
    ["https://api.example.test/api", "orders", "https://api.example.test/api/orders"],
  ])("%s + %s", (base, path, expected) => {
    expect(apiUrl(path, base)).toBe(expected);
  });

  it.each([
    ["/api", "https://web.example.test/api"],
    ["/v2", "https://web.example.test/api/v2"],
    ["https://api.example.test/api/", "https://api.example.test/api"],
  ])("base %s", (base, expected) => {
    expect(normaliseApiBase(base, "https://web.example.test")).toBe(expected);
  });
});

describe("backendRequest", () => {
  it("sends the client, authorisation and tenant headers, the caller's headers in between", async () => {
    tokenManager.setToken("access-1");
    tokenManager.setTenantId("tenant-1");
    const requests = queue({ status: 200, text: '{"ok":true}' });
    const answer = await backendRequest("/orders", {
      method: "POST",
      body: { a: 1 },
      headers: { "Idempotency-Key": "k1", "X-Cvl-Client": "other" },
    });
    expect(answer).toEqual({ ok: true });
    expect(requests[0]).toMatchObject({ method: "POST", body: { a: 1 }, timeoutMs: 15000 });
    expect(requests[0].url).toMatch(/\/api\/orders$/);
    expect(requests[0].headers).toEqual({
      "Content-Type": "application/json",
      "X-Cvl-Client": "other",
      "Idempotency-Key": "k1",
      Authorization: "Bearer access-1",
      "X-Tenant-Id": "tenant-1",
    });
  });

  it.each<[string, string, object, string[]]>([
    ["an authentication path sends neither", "/auth/staff-login", {}, []],
    ["skipAuth keeps the tenant", "/versions/latest/windows", { skipAuth: true }, ["X-Tenant-Id"]],
    ["omitTenantHeader keeps the token", "/tenants/session", { omitTenantHeader: true }, ["Authorization"]],
    [
      "the options override the stored values",
      "/menu",
      { token: "t2", tenantId: "x" },
      ["Authorization", "X-Tenant-Id"],
    ],
  ])("%s", async (_, path, options, present) => {
    tokenManager.setToken("access-1");
    tokenManager.setTenantId("tenant-1");
    const requests = queue({ status: 200, text: "" });
    await backendRequest(path, options);
    const headers = requests[0].headers;
    expect(Object.keys(headers).filter((h) => h === "Authorization" || h === "X-Tenant-Id")).toEqual(present);
    if ("token" in options) expect(headers.Authorization).toBe("Bearer t2");
  });

  it("answers undefined for 204 and an empty body, and fails on a body that is not JSON", async () => {
    queue({ status: 204 }, { status: 200, text: "" }, { status: 200, text: "<html>" });
    expect(await backendRequest("/a")).toBeUndefined();
    expect(await backendRequest("/a")).toBeUndefined();
    await expect(backendRequest("/a")).rejects.toThrow(SyntaxError);
  });

  it("fails an HTTP error with its text and status", async () => {
    queue({ status: 404, statusText: "Not Found", text: "" });
    const error = await failureOf(backendRequest("/orders/1"));
    expect(error.message).toBe("Request failed (404): Not Found");
    expect(error.status).toBe(404);
  });

  it.each<[string, Partial<TransportResponse>, string]>([
    ["400", { status: 400, text: '{"error":"Name is required"}' }, "invalid"],
    ["422", { status: 422 }, "invalid"],
    ["403", { status: 403, text: '{"error":"Forbidden"}' }, "refused"],
    ["404", { status: 404, statusText: "Not Found" }, "not_found"],
    ["405", { status: 405 }, "method_not_allowed"],
    [
      "a 400 whose text says the method is not allowed",
      { status: 400, text: '{"error":"Method Not Allowed here"}' },
      "method_not_allowed",
    ],
    [
      "a 500 whose text names a 405",
      { status: 500, text: '{"error":"Request failed (405)"}' },
      "method_not_allowed",
    ],
    ["503", { status: 503, statusText: "Service Unavailable" }, "failed"],
    ["409", { status: 409, text: '{"error":"Already exists"}' }, "failed"],
  ])("gives the HTTP failure %s its kind", async (_, answer, code) => {
    queue(answer);
    expect((await failureOf(backendRequest("/a"))).code).toBe(code);
  });

  it("gives failures without an HTTP answer their kinds", async () => {
    const controller = new AbortController();
    controller.abort();
    expect((await failureOf(backendRequest("/a", { signal: controller.signal }))).code).toBe("cancelled");
    queue(new TypeError("Failed to fetch"));
    expect((await failureOf(backendRequest("/a"))).code).toBe("unreachable");
    vi.useFakeTimers();
    queue("hang");
    const pending = failureOf(backendRequest("/a", { timeoutMs: 500 }));
    await vi.advanceTimersByTimeAsync(500);
    expect((await pending).code).toBe("timed_out");
  });

  it("a request cancelled before it starts sends nothing", async () => {
    const requests = queue();
    const controller = new AbortController();
    controller.abort();
    expect((await failureOf(backendRequest("/a", { signal: controller.signal }))).message).toBe(
      "Request cancelled.",
    );
    expect(requests).toHaveLength(0);
  });

  it("a cancellation during the transfer", async () => {
    queue("hang");
    const controller = new AbortController();
    const pending = failureOf(backendRequest("/a", { signal: controller.signal }));
    controller.abort();
    expect((await pending).message).toBe("Request cancelled.");
  });

  it("times out", async () => {
    vi.useFakeTimers();
    queue("hang");
    const pending = failureOf(backendRequest("/a", { timeoutMs: 500 }));
    await vi.advanceTimersByTimeAsync(500);
    expect((await pending).message).toBe("Request timed out. Please try again.");
  });

  it("names the address on a network failure", async () => {
    queue(new TypeError(" Failed to fetch "));
    const error = await failureOf(backendRequest("/menu/version"));
    expect(error.message).toMatch(
      /^Network error — could not reach http.*\/api\/menu\/version\. Failed to fetch$/,
    );
    expect(error.status).toBeUndefined();
  });

  it("a 401 on an authentication path is an ordinary error", async () => {
    tokenManager.setRefreshToken("refresh-1");
    const requests = queue({ status: 401, text: '{"error":"Invalid email or password"}' });
    expect((await failureOf(backendRequest("/auth/staff-login", { method: "POST" }))).message).toBe(
      "Invalid email or password",
    );
    expect(requests).toHaveLength(1);
  });
});

describe("refresh and retry after 401", () => {
  let expired: ReturnType<typeof vi.fn<() => void>>;
  beforeEach(() => {
    tokenManager.setToken("old");
    tokenManager.setRefreshToken("refresh-1");
    expired = vi.fn<() => void>();
    window.addEventListener("auth:session-expired", expired);
  });
  afterEach(() => window.removeEventListener("auth:session-expired", expired));

  const unauthorised = { status: 401, text: '{"error":"Token expired"}' };

  it("renews the token once and repeats the request", async () => {
    const requests = queue(
      unauthorised,
      { status: 200, text: '{"token":"new"}' },
      { status: 200, text: "[1]" },
    );
    expect(await backendRequest("/orders", { timeoutMs: 20000 })).toEqual([1]);
    expect(requests[1]).toMatchObject({
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: { refreshToken: "refresh-1" },
      timeoutMs: 8000,
    });
    expect(requests[1].url).toMatch(/\/api\/auth\/refresh$/);
    expect(requests[2].headers.Authorization).toBe("Bearer new");
    expect(tokenManager.getToken()).toBe("new");
  });

  it("a retried request answering 403 fails with its text and keeps the new token", async () => {
    queue(
      unauthorised,
      { status: 200, text: '{"token":"new"}' },
      { status: 403, text: '{"error":"Forbidden here"}' },
    );
    const error = await failureOf(backendRequest("/orders"));
    expect([error.message, error.status, error.code]).toEqual(["Forbidden here", 403, "sign_in_refused"]);
    expect(tokenManager.getToken()).toBe("new");
    expect(expired).not.toHaveBeenCalled();
  });

  it.each<[string, Answer[], boolean]>([
    ["a refresh answer without a token", [{ status: 200, text: "{}" }], true],
    ["a refused refresh (401)", [{ status: 401, text: "" }], true],
    ["a refused refresh (403)", [{ status: 403, text: "" }], true],
    [
      "an unreadable refresh token (400)",
      [{ status: 400, text: '{"error":"refreshToken is required"}' }],
      true,
    ],
    ["an unknown refresh token (404)", [{ status: 404, text: '{"error":"Session not found"}' }], true],
    ["a refresh the cloud takes no POST for (405)", [{ status: 405, text: "" }], true],
    ["a refresh token that is gone (410)", [{ status: 410, text: '{"error":"Gone"}' }], true],
    ["a refresh the cloud cannot process (422)", [{ status: 422, text: '{"error":"Invalid token"}' }], true],
    ["a second 401", [{ status: 200, text: '{"token":"new"}' }, unauthorised], true],
  ])("%s signs the station out", async (_, answers, signsOut) => {
    queue(unauthorised, ...answers);
    const error = await failureOf(backendRequest("/orders"));
    expect([error.message, error.code]).toEqual(["Session expired. Please login again.", "session_expired"]);
    expect(expired).toHaveBeenCalledTimes(signsOut ? 1 : 0);
    expect(localStorage.getItem("cvl.station.pos.auth_token")).toBeNull();
    expect(localStorage.getItem("cvl.station.pos.refresh_token")).toBeNull();
  });

  it("signs out without a refresh token, sending no refresh", async () => {
    tokenManager.setRefreshToken(null);
    const requests = queue(unauthorised);
    expect((await failureOf(backendRequest("/orders"))).message).toBe("Session expired. Please login again.");
    expect(requests).toHaveLength(1);
    expect(expired).toHaveBeenCalledTimes(1);
  });

  it.each<[string, Answer, string, number | undefined]>([
    ["a network failure", new TypeError("Failed to fetch"), "Network error — could not reach", undefined],
    [
      "a server error",
      { status: 503, statusText: "Service Unavailable", text: "" },
      "Request failed (503): Service Unavailable",
      503,
    ],
    [
      "a time-out (408)",
      { status: 408, statusText: "Request Timeout", text: "" },
      "Request failed (408)",
      408,
    ],
    [
      "throttling (429)",
      { status: 429, statusText: "Too Many Requests", text: "" },
      "Request failed (429)",
      429,
    ],
  ])("a refresh that meets %s fails the request and keeps the tokens", async (_, answer, text, status) => {
    queue(unauthorised, answer);
    const error = await failureOf(backendRequest("/orders"));
    expect(error.message).toContain(text);
    expect(error.status).toBe(status);
    expect(expired).not.toHaveBeenCalled();
    expect(tokenManager.getToken()).toBe("old");
    expect(tokenManager.getRefreshToken()).toBe("refresh-1");
  });
});
