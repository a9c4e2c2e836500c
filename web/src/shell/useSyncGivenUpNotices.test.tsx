// A given-up outbox item reaches the shell's notification list once, naming
// the order and the cloud's answer.
import { renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../../tests/fakeHostOutbox";
import { translateIn } from "../i18n/i18nStore";
import type { TranslationValues } from "../i18n/translate";
import { announceGivenUpItems } from "../services/orders/givenUpItems";
import { useSyncGivenUpNotices } from "./useSyncGivenUpNotices";

afterEach(() => {
  delete window.__CVL_HOST__;
  localStorage.clear();
});

describe("given-up outbox items", () => {
  it("are announced once each, by order number, with the cloud's answer", async () => {
    const host = installFakeHost();
    host.orders.push({ id: "local-1", order_number: "ORD-20261217-LOCAL1" });
    const row = { entityType: "order", action: "create", payload: "{}", maxRetries: 3, dueAt: 0 };
    host.rows.push(
      { ...row, id: "q1", entityId: "local-1", retries: 3, lastError: "Unknown product" },
      { ...row, id: "q2", entityId: "local-2", retries: 1, lastError: "Request failed (422)" },
    );
    const notify = vi.fn();
    const t = (key: string, values?: TranslationValues) => translateIn("en", key, values);
    const { unmount } = renderHook(() => useSyncGivenUpNotices(notify, t));
    await announceGivenUpItems();
    await announceGivenUpItems();
    expect(notify.mock.calls).toEqual([
      [
        "Order ORD-20261217-LOCAL1 was refused by the cloud and will not be sent again: Unknown product",
        "error",
      ],
    ]);
    unmount();
  });
});
