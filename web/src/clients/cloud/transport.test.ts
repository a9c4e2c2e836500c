import { afterEach, describe, expect, it, vi } from "vitest";
import type { HostHttpRequest, HostHttpResponse } from "../host/bridge";
import { backendRequest } from "./backendRequest";

function fakeHost(answer: HostHttpResponse) {
  const fetch = vi.fn<(request: HostHttpRequest) => Promise<HostHttpResponse>>(async () => answer);
  window.__CVL_HOST__ = { invoke: async () => null, http: { fetch } };
  return fetch;
}

afterEach(() => {
  delete window.__CVL_HOST__;
  localStorage.clear();
});

describe("inside the host", () => {
  it("sends through the shell's HTTP facility with a whole-second time-out and a JSON body", async () => {
    const fetch = fakeHost({ status: 201, data: '{"id":"o1"}' });
    expect(await backendRequest("/orders", { method: "POST", body: { items: [] }, timeoutMs: 1200 })).toEqual(
      { id: "o1" },
    );
    expect(fetch).toHaveBeenCalledOnce();
    const request = fetch.mock.calls[0][0];
    expect(request).toMatchObject({
      method: "POST",
      body: { items: [] },
      responseType: "text",
      timeoutSeconds: 2,
    });
    expect(request.headers["X-Cvl-Client"]).toBe("full");
  });

  it.each<[string, HostHttpResponse, unknown]>([
    ["an answer the shell already parsed", { status: 200, data: { a: 1 } }, { a: 1 }],
    ["no data", { status: 200 }, undefined],
  ])("%s", async (_, answer, expected) => {
    fakeHost(answer);
    expect(await backendRequest("/a", { timeoutMs: 100 })).toEqual(expected);
  });

  it("leaves out the body of a GET and takes at least one second", async () => {
    const fetch = fakeHost({ status: 200, data: "" });
    await backendRequest("/a", { timeoutMs: 100 });
    expect("body" in fetch.mock.calls[0][0]).toBe(false);
    expect(fetch.mock.calls[0][0].timeoutSeconds).toBe(1);
  });

  it("fails with the host's text when the host refuses an answer too large to keep", async () => {
    const refused = "HTTP answer refused: the answer is larger than the limit of 32 MiB (33554432 bytes)";
    // The bridge rejects with the host's error text itself.
    window.__CVL_HOST__ = { invoke: async () => null, http: { fetch: () => Promise.reject(refused) } };
    const failure = backendRequest("/orders");
    await expect(failure).rejects.toThrow(
      /^Network error — could not reach http.*\/api\/orders\. HTTP answer refused/,
    );
    await expect(failure).rejects.toThrow(refused);
  });

  it("gives the status-only text, since the host's status text is the number", async () => {
    fakeHost({ status: 404, data: "" });
    await expect(backendRequest("/a")).rejects.toThrow(/^Request failed \(404\)$/);
  });
});
