import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "./guestsRules";

export interface GuestsLoad<T> {
  data: T | null;
  error: string | null;
  reload: () => void;
}

/**
 * Loads a panel's data when `key` changes. A failure shows its message (else
 * `failText`) and keeps the data shown before; only the newest answer counts.
 */
export function useGuestsLoad<T>(
  load: (() => Promise<T>) | null,
  key: string,
  failText: string,
): GuestsLoad<T> {
  const [data, setData] = useState<T | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [round, setRound] = useState(0);
  const latest = useRef(0);
  const loader = useRef(load);
  // The loader is a fresh closure each render; `key` says when to call it.
  useEffect(() => {
    loader.current = load;
  });

  useEffect(() => {
    const run = loader.current;
    if (!run) return;
    const ticket = ++latest.current;
    run().then(
      (answer) => {
        if (ticket !== latest.current) return;
        setData(answer);
        setError(null);
      },
      (failure: unknown) => {
        if (ticket === latest.current) setError(errorText(failure, failText));
      },
    );
  }, [key, round, failText]);

  const reload = useCallback(() => setRound((n) => n + 1), []);
  return { data, error, reload };
}
