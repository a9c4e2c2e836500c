// The notifications tab: the station's alerts and the customer e-mails.
import { CheckSetting, DeferredTextInput, NumberSetting, Section } from "./fields";
import { useSettingsForm } from "./settingsForm";
import { emailEdit, NUMBER_RULES } from "./settingsRules";
import { isSecretMarker } from "../../services/settings";

const EMAIL_TEXTS = ["smtpHost", "smtpUser", "smtpAppPassword", "fromEmail", "fromName"] as const;

function EmailSection() {
  const { t, record, saveFields } = useSettingsForm();
  const email = record.emailSettings;
  const save = (key: string, value: unknown) => void saveFields(emailEdit(record, key, value));
  return (
    <Section title={t("settingsScreen.notifications.email")} id="email">
      <label className="cvl-bo-check">
        <input
          type="checkbox"
          name="emailSettings.enabled"
          checked={email.enabled}
          onChange={(e) => save("enabled", e.target.checked)}
        />
        {t("settingsScreen.notifications.emailEnabled")}
      </label>
      {email.enabled && (
        <>
          <div className="cvl-bo-fields">
            {EMAIL_TEXTS.map((key) => {
              const secret = key === "smtpAppPassword";
              const raw = email[key];
              return (
                <label key={key} className="cvl-bo-field">
                  {t("settingsScreen.notifications.fields." + key)}
                  <DeferredTextInput
                    name={"emailSettings." + key}
                    type={secret ? "password" : key === "fromEmail" ? "email" : "text"}
                    autoComplete={secret ? "off" : undefined}
                    value={secret && isSecretMarker(raw) ? "" : raw}
                    save={(text) => save(key, text)}
                  />
                </label>
              );
            })}
            <NumberSetting
              name="emailSettings.smtpPort"
              label={t("settingsScreen.notifications.fields.smtpPort")}
              value={email.smtpPort}
              rule={NUMBER_RULES.smtpPort}
              onSave={(v) => save("smtpPort", v)}
            />
          </div>
          {(["notifyCustomerOnOrder", "notifyCustomerOnStatusChange"] as const).map((key) => (
            <label key={key} className="cvl-bo-check">
              <input
                type="checkbox"
                name={"emailSettings." + key}
                checked={email[key]}
                onChange={(e) => save(key, e.target.checked)}
              />
              {t("settingsScreen.notifications.fields." + key)}
            </label>
          ))}
        </>
      )}
    </Section>
  );
}

export function NotificationsTab() {
  const { t } = useSettingsForm();
  return (
    <div className="cvl-settings-tab" data-tab="notifications">
      <Section title={t("settingsScreen.notifications.station")} id="station-alerts">
        <div className="cvl-bo-fields">
          <CheckSetting field="soundEnabled" label={t("settingsScreen.notifications.soundEnabled")} />
          <CheckSetting
            field="desktopNotifications"
            label={t("settingsScreen.notifications.desktopNotifications")}
          />
          <CheckSetting field="notifyOnNewOrder" label={t("settingsScreen.notifications.notifyOnNewOrder")} />
          <CheckSetting
            field="notifyOnReservation"
            label={t("settingsScreen.notifications.notifyOnReservation")}
          />
          <CheckSetting field="notifyOnPayment" label={t("settingsScreen.notifications.notifyOnPayment")} />
          <CheckSetting
            field="notifyOnStatusChange"
            label={t("settingsScreen.notifications.notifyOnStatusChange")}
          />
        </div>
      </Section>
      <EmailSection />
    </div>
  );
}
