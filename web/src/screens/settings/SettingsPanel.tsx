// The settings screen: the restaurant's settings record in six tabs, each
// field saved as it is edited, with the Save button sending the whole record.
import { useMemo, useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import type { Notify } from "../../services/notify/useNotifications";
import { BackOfficeTabs } from "../../ui/BackOfficeTabs";
import "../../ui/styles/backOffice.css";
import { useTenant } from "../../services/tenant/tenantContext";
import { DeliveryTab } from "./DeliveryTab";
import { SettingsFormProvider, type SettingsForm } from "./settingsForm";
import { GeneralTab } from "./GeneralTab";
import { NotificationsTab } from "./NotificationsTab";
import { PaymentsTab } from "./PaymentsTab";
import { PosTab } from "./PosTab";
import { useRestaurantLocation } from "./restaurantLocation";
import { SETTINGS_TABS, type SettingsTab } from "./settingsRules";
import { TerminalTab } from "./TerminalTab";
import { useSettingsRecord } from "./useSettingsRecord";
import "./settings.css";

const quiet: Notify = () => undefined;

const TAB_VIEWS: Record<SettingsTab, () => JSX.Element> = {
  general: GeneralTab,
  pos: PosTab,
  terminal: TerminalTab,
  payments: PaymentsTab,
  notifications: NotificationsTab,
  delivery: DeliveryTab,
};

export default function SettingsPanel({ onNotification }: { onNotification?: Notify }) {
  const { t } = useTranslation();
  const { tenantId } = useTenant();
  const notify = onNotification ?? quiet;
  const [tab, setTab] = useState<SettingsTab>("general");
  const [saving, setSaving] = useState(false);
  const { record, saveField, saveFields, saveAll, monitorCount } = useSettingsRecord(tenantId, notify, {
    fieldFailed: (key) => t("settingsScreen.saveFieldFailed", { key }),
    restored: (key) => t("validation.fieldRestored", { field: key }),
    saved: t("settingsScreen.saved"),
    allFailed: t("settingsScreen.saveFailed"),
  });
  useRestaurantLocation(record, saveFields, notify, {
    calculating: t("settingsScreen.location.calculating"),
    updated: t("settingsScreen.location.updated"),
    notFound: t("settingsScreen.location.notFound"),
    failed: t("settingsScreen.location.failed"),
  });
  const form = useMemo<SettingsForm | null>(
    () =>
      record && {
        record,
        saveField,
        saveFields,
        t,
        notify,
        tenantId: tenantId ?? null,
        monitorCount,
      },
    [record, saveField, saveFields, t, notify, tenantId, monitorCount],
  );
  const View = TAB_VIEWS[tab];

  return (
    <div className="cvl-bo cvl-settings" data-screen="settings">
      <div className="cvl-bo-spread">
        <div>
          <h2>{t("settingsScreen.title")}</h2>
          <div className="cvl-bo-muted">{t("settingsScreen.subtitle")}</div>
        </div>
        <button
          type="button"
          className="cvl-bo-button cvl-bo-primary"
          disabled={!record || saving}
          onClick={() => {
            setSaving(true);
            void saveAll().finally(() => setSaving(false));
          }}
        >
          {t("settingsScreen.save")}
        </button>
      </div>
      <BackOfficeTabs
        tabs={SETTINGS_TABS}
        current={tab}
        onChoose={setTab}
        label={(name) => t("settingsScreen.tabs." + name)}
      />
      {form ? (
        <SettingsFormProvider form={form}>
          <View />
        </SettingsFormProvider>
      ) : (
        <p className="cvl-bo-muted" role="status">
          {t("settingsScreen.loading")}
        </p>
      )}
    </div>
  );
}
