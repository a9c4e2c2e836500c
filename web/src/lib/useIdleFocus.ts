// Puts the focus in a dialog's first field so staff can type at once, and
// lets it go again when nobody has used the dialog for a while. A focused
// text field keeps the web view drawing frames for its caret (even a steady
// one), which on a station that shows the sign-in dialog all day costs a
// sizeable share of a core. A typed character while nothing has the focus
// brings it back to the field that had it, so typing still lands there.
// The released field carries `data-idle-focus` meanwhile, so it keeps the
// look of a focused field (a still style draws no frames) and nothing moves.
import { useEffect, type DependencyList, type RefObject } from "react";

/** How long an untouched dialog keeps the focus in its first field. */
export const IDLE_FOCUS_RELEASE_MS = 10000;

/** Marks the field whose focus was let go, until it has the focus again. */
export const IDLE_FOCUS_ATTRIBUTE = "data-idle-focus";

export function useIdleFocus(
  field: RefObject<HTMLInputElement | null>,
  deps: DependencyList,
  releaseMs = IDLE_FOCUS_RELEASE_MS,
): void {
  useEffect(() => {
    field.current?.focus();
    let timer: ReturnType<typeof setTimeout> | undefined;
    let released: HTMLElement | null = null;
    const release = () => {
      timer = undefined;
      const active = document.activeElement;
      const scope = field.current?.form ?? field.current?.parentElement;
      if (active instanceof HTMLInputElement && scope?.contains(active)) {
        released = active;
        // Set before the blur, so focus-out listeners already see it.
        active.setAttribute(IDLE_FOCUS_ATTRIBUTE, "");
        active.addEventListener("focus", () => active.removeAttribute(IDLE_FOCUS_ATTRIBUTE), { once: true });
        active.blur();
      }
    };
    const restart = () => {
      clearTimeout(timer);
      timer = setTimeout(release, releaseMs);
    };
    const onKey = (event: KeyboardEvent) => {
      const nothingFocused = document.activeElement === null || document.activeElement === document.body;
      const printable = event.key.length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey;
      // Focused before the key's default action, so the character goes into the field.
      if (nothingFocused && printable) (released?.isConnected ? released : field.current)?.focus();
      restart();
    };
    restart();
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("pointerdown", restart, true);
    return () => {
      clearTimeout(timer);
      released?.removeAttribute(IDLE_FOCUS_ATTRIBUTE);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("pointerdown", restart, true);
    };
    // The caller's deps say when the field is a new one.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
}
