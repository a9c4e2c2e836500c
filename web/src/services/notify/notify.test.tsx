import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { messageParts } from "./messageLinks";
import { MessageText } from "./ToastStack";
import { useNotifications } from "./useNotifications";

describe("message links", () => {
  it.each<[string, string, ReturnType<typeof messageParts>]>([
    ["plain text", "Order 12 sent", [{ kind: "text", text: "Order 12 sent" }]],
    [
      "a bare address, without the sentence's full stop",
      "See https://corvella.example/help.",
      [
        { kind: "text", text: "See " },
        { kind: "link", text: "https://corvella.example/help", href: "https://corvella.example/help" },
        { kind: "text", text: "." },
      ],
    ],
    [
      "an anchor written as HTML",
      'Read <a href="https://corvella.example/notes">the notes</a> now',
      [
        { kind: "text", text: "Read " },
        { kind: "link", text: "the notes", href: "https://corvella.example/notes" },
        { kind: "text", text: " now" },
      ],
    ],
    [
      "an installer link is labelled with its file name",
      "<a href='https://cdn.example/dl/Corvella%20Setup.exe?sig=1'>update</a>",
      [
        {
          kind: "link",
          text: "📥 Corvella Setup.exe",
          href: "https://cdn.example/dl/Corvella%20Setup.exe?sig=1",
        },
      ],
    ],
    [
      "a script anchor keeps only its label",
      '<a href="javascript:alert(1)">click</a> me',
      [{ kind: "text", text: "click me" }],
    ],
    [
      "other markup is dropped, never rendered",
      '<img src=x onerror="alert(1)">Saved <b>ok</b>',
      [{ kind: "text", text: "Saved ok" }],
    ],
    ["a file address stays text", "file:///C:/secret.txt", [{ kind: "text", text: "file:///C:/secret.txt" }]],
  ])("%s", (_, message, parts) => {
    expect(messageParts(message)).toEqual(parts);
  });

  it("renders as text and opens http(s) links in a browser window, downloading nothing", () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const { container } = render(
      <MessageText message={'<script>alert(1)</script>Get <a href="https://x.example/a.msi">it</a>'} />,
    );
    expect(container.querySelector("script")).toBeNull();
    expect(container.textContent).toBe("alert(1)Get 📥 a.msi");
    fireEvent.click(screen.getByRole("link"));
    expect(open).toHaveBeenCalledWith("https://x.example/a.msi", "_blank", "noopener,noreferrer");
    expect(fetchSpy).not.toHaveBeenCalled();
    cleanup();
    open.mockRestore();
    fetchSpy.mockRestore();
  });
});

describe("notify", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("titles toasts by type; error toasts stay, others leave after 5 s and a 300 ms exit", () => {
    const { result } = renderHook(() => useNotifications());
    act(() => {
      result.current.notify("Saved", "success");
      result.current.notify("Printer offline", "error");
      result.current.notify("Note");
    });
    expect(result.current.toasts.map((t) => [t.title, t.type, t.persistent])).toEqual([
      ["Success", "success", false],
      ["Error", "error", true],
      ["Info", "info", false],
    ]);
    act(() => vi.advanceTimersByTime(5000));
    expect(result.current.toasts.filter((t) => t.leaving).map((t) => t.message)).toEqual(["Saved", "Note"]);
    act(() => vi.advanceTimersByTime(300));
    expect(result.current.toasts.map((t) => t.message)).toEqual(["Printer offline"]);
    act(() => result.current.closeToast(result.current.toasts[0].id));
    act(() => vi.advanceTimersByTime(300));
    expect(result.current.toasts).toEqual([]);
  });

  it("keeps the newest three error toasts: a fourth closes the oldest", () => {
    const { result } = renderHook(() => useNotifications());
    act(() => {
      for (let i = 1; i <= 4; i++) result.current.notify("Failed " + i, "error");
      result.current.notify("Saved", "success");
    });
    act(() => vi.advanceTimersByTime(300));
    expect(result.current.toasts.map((t) => t.message)).toEqual([
      "Failed 2",
      "Failed 3",
      "Failed 4",
      "Saved",
    ]);
    // One closed by hand leaves room: the next error closes none.
    act(() => result.current.closeToast(result.current.toasts[0].id));
    act(() => result.current.notify("Failed 5", "error"));
    act(() => vi.advanceTimersByTime(300));
    expect(result.current.toasts.map((t) => t.message)).toEqual([
      "Failed 3",
      "Failed 4",
      "Saved",
      "Failed 5",
    ]);
  });

  it("keeps the newest five entries, newest first, each for 5 s", () => {
    const { result } = renderHook(() => useNotifications());
    act(() => {
      for (let i = 1; i <= 6; i++) result.current.notify("n" + i, "info");
    });
    expect(result.current.notifications.map((n) => n.message)).toEqual(["n6", "n5", "n4", "n3", "n2"]);
    act(() => vi.advanceTimersByTime(4999));
    expect(result.current.notifications).toHaveLength(5);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.notifications).toEqual([]);
  });
});
