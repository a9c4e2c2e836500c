// Screens load on first use. A module's screen is its named export (when a
// name is given), else its default export, else its first exported function
// whose name begins with a capital letter.
import { lazy, type ComponentType, type LazyExoticComponent } from "react";

// Screen props differ per screen; the registry only passes them through.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type ScreenComponent = ComponentType<any>;
export type ScreenModule = Record<string, unknown>;
export type ScreenLoader = () => Promise<ScreenModule>;

export function pickScreenExport(mod: ScreenModule, exportName?: string): ScreenComponent | null {
  if (exportName !== undefined && typeof mod[exportName] === "function")
    return mod[exportName] as ScreenComponent;
  if (typeof mod.default === "function") return mod.default as ScreenComponent;
  for (const value of Object.values(mod)) {
    if (typeof value === "function" && /^[A-Z]/.test(value.name)) return value as ScreenComponent;
  }
  return null;
}

export function screenFailureText(exportName?: string): string {
  return (
    "Panel failed to load" + (exportName !== undefined ? " (" + exportName + ")" : "") + ". Reload the app."
  );
}

function failureScreen(exportName?: string): ScreenComponent {
  const text = screenFailureText(exportName);
  return function PanelLoadFailure() {
    return (
      <div
        role="alert"
        style={{
          color: "#dc2626",
          display: "flex",
          alignItems: "center",
          justifyContent: "center",
          height: "100%",
        }}
      >
        {text}
      </div>
    );
  };
}

/** A module that cannot be loaded at all rejects, for the screen's error boundary to catch. */
export function lazyScreen(loader: ScreenLoader, exportName?: string): LazyExoticComponent<ScreenComponent> {
  return lazy(async () => {
    const mod = await loader();
    return { default: pickScreenExport(mod, exportName) ?? failureScreen(exportName) };
  });
}
