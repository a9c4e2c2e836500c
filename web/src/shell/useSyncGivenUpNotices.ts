// Puts each outbox item the host gave up into the shell's notification list,
// naming the order and what the cloud answered.
import { useEffect } from "react";
import { SYNC_GIVEN_UP_EVENT, type GivenUpNotice } from "../services/orders/givenUpItems";
import type { Notify } from "../services/notify/useNotifications";
import type { TranslationValues } from "../i18n/translate";

type Translate = (key: string, values?: TranslationValues) => string;

export function givenUpMessage(notice: GivenUpNotice, t: Translate): string {
  const key = notice.entityType === "reservation" ? "shell.syncGivenUpReservation" : "shell.syncGivenUpOrder";
  return t(key, { label: notice.label, answer: notice.answer });
}

export function useSyncGivenUpNotices(notify: Notify, t: Translate): void {
  useEffect(() => {
    const onGivenUp = (event: Event) => {
      const notice = (event as CustomEvent<GivenUpNotice>).detail;
      if (notice) notify(givenUpMessage(notice, t), "error");
    };
    window.addEventListener(SYNC_GIVEN_UP_EVENT, onGivenUp);
    return () => window.removeEventListener(SYNC_GIVEN_UP_EVENT, onGivenUp);
  }, [notify, t]);
}
