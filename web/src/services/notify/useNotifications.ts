// `notify`: the function screens get as `onNotification`. Each call adds a
// toast titled by its type and puts an entry at the head of the shell's
// notification list, which keeps the newest five; an entry leaves the list
// 5 s after it was added.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { newEntryId, useToastStack, type ToastStackApi, type ToastType } from "./useToastStack";

export interface NotificationEntry {
  id: string;
  message: string;
  type: ToastType;
  timestamp: string;
}

export type Notify = (message: string, type?: ToastType) => void;

export const NOTIFICATION_LIMIT = 5;
export const NOTIFICATION_LIFETIME_MS = 5000;

const TITLE_KEYS: Record<ToastType, string> = {
  success: "shell.toastSuccess",
  error: "shell.toastError",
  warning: "shell.toastWarning",
  info: "shell.toastInfo",
};

function toastType(type: unknown): ToastType {
  return type === "success" || type === "error" || type === "warning" ? type : "info";
}

export interface Notifications extends ToastStackApi {
  notify: Notify;
  notifications: NotificationEntry[];
}

export function useNotifications(): Notifications {
  const { t } = useTranslation();
  const stack = useToastStack();
  const { addToast } = stack;
  const [notifications, setNotifications] = useState<NotificationEntry[]>([]);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const notify = useCallback<Notify>(
    (message, type) => {
      const kind = toastType(type);
      const text = typeof message === "string" ? message : String(message);
      addToast({ type: kind, title: t(TITLE_KEYS[kind]), message: text });
      const entry: NotificationEntry = {
        id: newEntryId(),
        message: text,
        type: kind,
        timestamp: new Date().toISOString(),
      };
      setNotifications((list) => [entry, ...list].slice(0, NOTIFICATION_LIMIT));
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        setNotifications((list) => list.filter((n) => n.id !== entry.id));
      }, NOTIFICATION_LIFETIME_MS);
      timers.current.add(timer);
    },
    [addToast, t],
  );

  return { ...stack, notify, notifications };
}
