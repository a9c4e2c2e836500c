// The toast stack: success, info and warning toasts close after their
// duration, error toasts stay until closed by hand, the newest three of them:
// a station left alone through a day (a kitchen whose cloud comes and goes)
// would otherwise pile up hundreds. Closing plays a 300 ms exit transition
// before the toast is removed.
import { useCallback, useEffect, useRef, useState } from "react";

export type ToastType = "success" | "info" | "warning" | "error";

export interface Toast {
  id: string;
  type: ToastType;
  title: string;
  message: string;
  duration: number;
  persistent: boolean;
  /** Set while the exit transition plays. */
  leaving?: boolean;
}

export interface ToastInput {
  type: ToastType;
  title: string;
  message: string;
  duration?: number;
  persistent?: boolean;
}

export const TOAST_DURATION_MS = 5000;
export const TOAST_EXIT_MS = 300;
/** Toasts that stay until closed: a newer one closes the oldest beyond this. */
export const PERSISTENT_TOAST_LIMIT = 3;

export function newEntryId(): string {
  return Date.now().toString(36) + "-" + Math.random().toString(36).slice(2, 10);
}

export interface ToastStackApi {
  toasts: Toast[];
  addToast(input: ToastInput): string;
  closeToast(id: string): void;
}

export function useToastStack(): ToastStackApi {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());
  const persistentIds = useRef<string[]>([]);

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const closeToast = useCallback((id: string) => {
    persistentIds.current = persistentIds.current.filter((kept) => kept !== id);
    clearTimeout(timers.current.get(id));
    setToasts((list) => list.map((toast) => (toast.id === id ? { ...toast, leaving: true } : toast)));
    timers.current.set(
      id,
      setTimeout(() => {
        timers.current.delete(id);
        setToasts((list) => list.filter((toast) => toast.id !== id));
      }, TOAST_EXIT_MS),
    );
  }, []);

  const addToast = useCallback(
    (input: ToastInput) => {
      const id = newEntryId();
      const persistent = input.persistent ?? input.type === "error";
      const duration = input.duration ?? TOAST_DURATION_MS;
      setToasts((list) => [
        ...list,
        { id, type: input.type, title: input.title, message: input.message, duration, persistent },
      ]);
      if (!persistent)
        timers.current.set(
          id,
          setTimeout(() => closeToast(id), duration),
        );
      else {
        persistentIds.current = [...persistentIds.current, id];
        const beyond = persistentIds.current.slice(0, -PERSISTENT_TOAST_LIMIT);
        for (const oldest of beyond) closeToast(oldest);
      }
      return id;
    },
    [closeToast],
  );

  return { toasts, addToast, closeToast };
}
