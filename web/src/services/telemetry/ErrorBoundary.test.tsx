import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, expect, it, onTestFinished, vi } from "vitest";
import { setErrorBoundaryReporter } from "./errorBoundaryReporter";
import { ErrorBoundary } from "./ErrorBoundary";
import { logger } from "./logger";

afterEach(() => {
  cleanup();
  setErrorBoundaryReporter(null);
  vi.restoreAllMocks();
});

function Broken(): never {
  throw new Error("menu lost");
}

it("a caught render error goes into the log buffer and to the reporter, and the error view shows", () => {
  // React and jsdom print the caught error themselves; the test only quiets them.
  vi.spyOn(console, "error").mockImplementation(() => {});
  const quiet = (e: ErrorEvent) => e.preventDefault();
  window.addEventListener("error", quiet);
  onTestFinished(() => window.removeEventListener("error", quiet));
  localStorage.setItem("tenant_id", "t9");
  const report = vi.fn();
  setErrorBoundaryReporter(report);
  render(
    <ErrorBoundary>
      <Broken />
    </ErrorBoundary>,
  );
  expect(screen.getByText("An Error Occurred")).toBeTruthy();
  const entry = logger.getEntries().at(-1);
  expect(entry).toMatchObject({
    level: "error",
    message: "Error caught by ErrorBoundary",
    context: { errorBoundary: true, errorName: "Error", errorMessage: "menu lost" },
  });
  expect(typeof entry?.context?.componentStack).toBe("string");
  expect(report).toHaveBeenCalledWith(
    "t9",
    expect.objectContaining({ message: "menu lost" }),
    expect.objectContaining({ errorBoundary: true }),
  );
});
