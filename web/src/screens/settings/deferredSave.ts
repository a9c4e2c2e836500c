// Saving a typed value once per edit: when the field is left or typing pauses,
// never once per keystroke.
import { useCallback, useEffect, useRef, useState } from "react";
import type { InputProblem } from "../../lib/inputRules";

/** How long typing must pause before a typed value is saved. */
export const SAVE_PAUSE_MS = 600;

/**
 * Holds a typed value until the field is left or typing pauses, then hands it
 * to `commit` once; leaving the screen saves what is still waiting.
 */
export function useDeferredCommit<T>(commit: (value: T) => void) {
  const commitRef = useRef(commit);
  useEffect(() => {
    commitRef.current = commit;
  });
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const pending = useRef<{ value: T } | null>(null);
  const cancel = useCallback(() => {
    clearTimeout(timer.current);
    timer.current = undefined;
    pending.current = null;
  }, []);
  const flush = useCallback(() => {
    const waiting = pending.current;
    cancel();
    if (waiting) commitRef.current(waiting.value);
  }, [cancel]);
  const schedule = useCallback(
    (value: T) => {
      clearTimeout(timer.current);
      pending.current = { value };
      timer.current = setTimeout(flush, SAVE_PAUSE_MS);
    },
    [flush],
  );
  useEffect(() => flush, [flush]);
  return { schedule, flush, cancel };
}

/** A text input's props for a saved text: what is typed shows at once and is saved once. */
export function useDeferredText(
  value: string,
  save: (text: string) => void,
  check?: (text: string) => InputProblem | null,
) {
  const [draft, setDraft] = useState<string | null>(null);
  const [problem, setProblem] = useState<InputProblem | null>(null);
  const { schedule, flush, cancel } = useDeferredCommit<string>((text) => {
    setDraft(null);
    save(text);
  });
  return {
    problem,
    value: draft ?? value,
    onChange: (text: string) => {
      setDraft(text);
      const found = check?.(text) ?? null;
      setProblem(found);
      // Typed back to the saved value: nothing to send.
      if (found || text === value) cancel();
      else schedule(text);
    },
    onBlur: () => {
      flush();
      // A refused text gives way to the saved one once the field is left.
      setDraft(null);
      setProblem(null);
    },
  };
}
