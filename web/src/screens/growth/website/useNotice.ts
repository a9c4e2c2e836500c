import { useCallback, useEffect, useRef, useState } from "react";

export interface Notice {
  text: string;
  error: boolean;
}

/** A section's passing message: it clears itself after a few seconds. */
export function useNotice(ms = 4000): [Notice | null, (text: string, error?: boolean) => void] {
  const [notice, setNotice] = useState<Notice | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const show = useCallback(
    (text: string, error = false) => {
      clearTimeout(timer.current);
      setNotice({ text, error });
      timer.current = setTimeout(() => setNotice(null), ms);
    },
    [ms],
  );
  return [notice, show];
}

export function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : typeof e === "string" ? e : "";
}
