import { afterEach, describe, expect, it } from "vitest";
import { HostCommandError, invokeWithKind, type HostBridge } from "./bridge";

afterEach(() => {
  delete window.__CVL_HOST__;
});

describe("invokeWithKind", () => {
  const refuse = (failure: unknown) => async () => {
    throw failure;
  };
  it.each<[string, HostBridge | undefined, string, string | undefined]>([
    [
      "the bridge's call gives the kind",
      {
        invoke: refuse("unused"),
        call: refuse({ error: "Port 1 zaten kullanımda.", code: "already_running" }),
      },
      "Port 1 zaten kullanımda.",
      "already_running",
    ],
    [
      "a failure of no kind",
      { invoke: refuse("unused"), call: refuse({ error: "bind failed" }) },
      "bind failed",
      undefined,
    ],
    ["a bridge without call", { invoke: refuse("command x not found") }, "command x not found", undefined],
    ["outside the host", undefined, "not running inside the station host", undefined],
  ])("%s", async (_, host, text, code) => {
    if (host) window.__CVL_HOST__ = host;
    const failure = await invokeWithKind("x").then(
      () => null,
      (e: unknown) => e,
    );
    expect(failure).toBeInstanceOf(HostCommandError);
    const error = failure as HostCommandError;
    expect([error.message, String(error), error.code]).toEqual([text, text, code]);
  });

  it("answers the command's value", async () => {
    window.__CVL_HOST__ = { invoke: refuse("unused"), call: async (name) => name + "!" };
    expect(await invokeWithKind("x")).toBe("x!");
  });
});
