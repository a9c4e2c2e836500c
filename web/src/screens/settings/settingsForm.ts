// What the settings screen's tabs share: the shown record, its savers and the screen's texts.
import { createContext, createElement, useContext, type ReactNode } from "react";
import type { Notify } from "../../services/notify/useNotifications";
import type { CompleteRestaurantSettings } from "../../services/settings";

export interface SettingsForm {
  record: CompleteRestaurantSettings;
  saveField: (key: string, value: unknown) => Promise<boolean>;
  saveFields: (partial: Record<string, unknown>) => Promise<boolean>;
  t: (key: string, values?: Record<string, string | number>) => string;
  notify: Notify;
  tenantId: string | null;
  monitorCount: number | null;
}

const FormContext = createContext<SettingsForm | null>(null);

export function useSettingsForm(): SettingsForm {
  const form = useContext(FormContext);
  if (!form) throw new Error("useSettingsForm must be used within the settings screen");
  return form;
}

export function SettingsFormProvider({ form, children }: { form: SettingsForm; children: ReactNode }) {
  return createElement(FormContext.Provider, { value: form }, children);
}
