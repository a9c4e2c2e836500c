// A short-lived message under a panel's buttons: each new one replaces the
// last, and it goes away by itself.
import { useCallback, useEffect, useRef, useState } from "react";

export const MESSAGE_MS = 4000;

export interface Flash {
  text: string;
  ok: boolean;
}

export function useFlashMessage(ms: number = MESSAGE_MS): {
  message: Flash | null;
  show: (text: string, ok: boolean) => void;
} {
  const [message, setMessage] = useState<Flash | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const show = useCallback(
    (text: string, ok: boolean) => {
      if (timer.current !== null) clearTimeout(timer.current);
      setMessage({ text, ok });
      timer.current = setTimeout(() => {
        timer.current = null;
        setMessage(null);
      }, ms);
    },
    [ms],
  );
  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );
  return { message, show };
}

/** The host's own error text, when it gave one. */
export function hostErrorText(e: unknown): string | null {
  if (typeof e === "string" && e.trim() !== "") return e;
  if (e instanceof Error && e.message.trim() !== "") return e.message;
  return null;
}
