import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { IDLE_FOCUS_ATTRIBUTE, IDLE_FOCUS_RELEASE_MS, useIdleFocus } from "./useIdleFocus";

function Dialog() {
  const first = useRef<HTMLInputElement>(null);
  useIdleFocus(first, []);
  return (
    <form>
      <input ref={first} aria-label="email" />
      <input aria-label="password" />
    </form>
  );
}

const field = (name: string) => screen.getByRole("textbox", { name });
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers();
  render(<Dialog />);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("useIdleFocus", () => {
  it("focuses the first field, lets it go when untouched, and takes it back on a typed character", () => {
    expect(document.activeElement).toBe(field("email"));
    wait(IDLE_FOCUS_RELEASE_MS - 1);
    expect(document.activeElement).toBe(field("email"));
    wait(1);
    expect(document.activeElement).toBe(document.body);
    // Still drawn as the field to type in, until it has the focus again.
    expect(field("email").hasAttribute(IDLE_FOCUS_ATTRIBUTE)).toBe(true);
    fireEvent.keyDown(document.body, { key: "a" });
    expect(document.activeElement).toBe(field("email"));
    expect(field("email").hasAttribute(IDLE_FOCUS_ATTRIBUTE)).toBe(false);
  });

  it("keeps the focus while the dialog is used and gives it back to the field that had it", () => {
    field("password").focus();
    wait(IDLE_FOCUS_RELEASE_MS - 1000);
    fireEvent.keyDown(field("password"), { key: "x" });
    wait(IDLE_FOCUS_RELEASE_MS - 1000);
    expect(document.activeElement).toBe(field("password"));
    wait(1000);
    expect(document.activeElement).toBe(document.body);
    fireEvent.keyDown(document.body, { key: "y" });
    expect(document.activeElement).toBe(field("password"));
  });

  it.each([["Tab"], ["Escape"], ["Shift"]])("leaves the focus alone on %s", (key) => {
    wait(IDLE_FOCUS_RELEASE_MS);
    fireEvent.keyDown(document.body, { key });
    expect(document.activeElement).toBe(document.body);
  });

  it("takes no focus back for a shortcut", () => {
    wait(IDLE_FOCUS_RELEASE_MS);
    fireEvent.keyDown(document.body, { key: "k", ctrlKey: true, altKey: true });
    expect(document.activeElement).toBe(document.body);
  });
});
