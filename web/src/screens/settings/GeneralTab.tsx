// The general tab: the restaurant, its region and languages, the LAN server,
// opening hours, the business day and the customer display.
import { useEffect, useState } from "react";
import {
  enterCustomerDisplayFullscreen,
  moveCurrentWindowToSecondaryMonitor,
  openCustomerDisplayOnSecondMonitor,
  openCustomerMiniDisplay,
} from "../../services/customer-screen";
import { getLocalIpAddress } from "../../clients/host/commands";
import { OrderBroadcastService } from "../../services/lan/orderBroadcastService";
import { getPanelLanguage, setPanelLanguage } from "../../i18n/i18nStore";
import { LANGUAGE_PANELS, LANGUAGES } from "../../i18n/languages";
import { useTranslation } from "../../i18n/useTranslation";
import { nameProblem, textProblem } from "../../lib/inputRules";
import { NumberSetting, Section, SelectSetting, TextSetting } from "./fields";
import { useSettingsForm } from "./settingsForm";
import { minuteInZone, newStationKey, NUMBER_RULES, openStateAt, type OpenState } from "./settingsRules";

const TIMEZONES = ["Europe/London", "America/New_York", "Asia/Tokyo"];
const CURRENCIES = ["GBP", "USD", "EUR"];
const DATE_FORMATS = ["DD/MM/YYYY", "MM/DD/YYYY", "YYYY-MM-DD"];
const OPEN_NOW_REFRESH_MS = 60000;

const plain = (values: readonly string[]) => values.map((value) => ({ value, label: value }));

function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : typeof e === "string" ? e : "";
}

/** Whether the restaurant is open now, in its own time zone, refreshed every minute. */
export function OperatingHoursStatus({
  open,
  close,
  timeZone,
}: {
  open: string;
  close: string;
  timeZone: string;
}) {
  const { t } = useSettingsForm();
  const [state, setState] = useState<OpenState>(() =>
    openStateAt(open, close, minuteInZone(new Date(), timeZone)),
  );
  useEffect(() => {
    const compute = () => setState(openStateAt(open, close, minuteInZone(new Date(), timeZone)));
    compute();
    const timer = setInterval(compute, OPEN_NOW_REFRESH_MS);
    return () => clearInterval(timer);
  }, [open, close, timeZone]);
  return (
    <p className={"cvl-settings-status cvl-settings-status-" + state} role="status" data-open-state={state}>
      {t("settingsScreen.general.openState." + state)}
    </p>
  );
}

function LanguageSection() {
  const { t, saveField } = useSettingsForm();
  const { language, changeLanguage } = useTranslation();
  const [, redraw] = useState(0);
  return (
    <Section title={t("settingsScreen.general.languages")} id="languages">
      <div className="cvl-bo-fields">
        <label className="cvl-bo-field">
          {t("settings.language")}
          <select
            name="language"
            value={language}
            onChange={(e) => {
              changeLanguage(e.target.value);
              void saveField("language", e.target.value);
            }}
          >
            {LANGUAGES.map((l) => (
              <option key={l.code} value={l.code}>
                {l.name}
              </option>
            ))}
          </select>
        </label>
        {LANGUAGE_PANELS.map((panel) => (
          <label key={panel.id} className="cvl-bo-field">
            {t("settings.panelLanguages.title")}: {t(panel.labelKey)}
            <select
              name={"panel-language-" + panel.id}
              value={getPanelLanguage(panel.id) ?? "default"}
              onChange={(e) => {
                setPanelLanguage(panel.id, e.target.value === "default" ? null : e.target.value);
                redraw((n) => n + 1);
              }}
            >
              <option value="default">{t("settings.panelLanguages.followInterface")}</option>
              {LANGUAGES.map((l) => (
                <option key={l.code} value={l.code}>
                  {l.name}
                </option>
              ))}
            </select>
          </label>
        ))}
      </div>
    </Section>
  );
}

function LanServerSection() {
  const { t, record, saveField, notify } = useSettingsForm();
  const detect = async () => {
    try {
      const ip = await getLocalIpAddress();
      await saveField("posServerIP", ip);
      notify(t("settingsScreen.general.detectedIp", { ip }), "success");
    } catch {
      notify(t("settingsScreen.general.detectIpFailed"), "error");
    }
  };
  return (
    <Section title={t("settingsScreen.general.lanServer")} id="lan">
      <div className="cvl-bo-fields">
        <TextSetting field="posServerIP" label={t("settingsScreen.general.posServerIP")} />
        <NumberSetting
          name="posServerPort"
          label={t("settingsScreen.general.posServerPort")}
          value={record.posServerPort}
          rule={NUMBER_RULES.posServerPort}
          onSave={(v) => void saveField("posServerPort", v)}
        />
      </div>
      <div className="cvl-bo-row">
        <button type="button" className="cvl-bo-button" onClick={() => void detect()}>
          {t("settingsScreen.general.detectIp")}
        </button>
      </div>
      <StationKeySetting />
    </Section>
  );
}

/** The LAN station key: generated here, shared through the settings record. */
function StationKeySetting() {
  const { t, record, saveField, notify } = useSettingsForm();
  const key = typeof record.stationKey === "string" ? record.stationKey.trim() : "";
  const apply = async (next: string) => {
    if (!(await saveField("stationKey", next))) return;
    // This station's own server takes the key at once; the others when they next start.
    await OrderBroadcastService.getInstance()
      .applyStationKey()
      .catch(() => undefined);
    notify(
      t(next ? "settingsScreen.general.stationKeySaved" : "settingsScreen.general.stationKeyRemoved"),
      "success",
    );
  };
  return (
    <div className="cvl-settings-station-key" data-testid="station-key">
      <p>
        <strong>{t("settingsScreen.general.stationKey")}</strong>{" "}
        {key
          ? t("settingsScreen.general.stationKeySet", { tail: key.slice(-4) })
          : t("settingsScreen.general.stationKeyNone")}
      </p>
      <p className="cvl-bo-muted">{t("settingsScreen.general.stationKeyHelp")}</p>
      <div className="cvl-bo-row">
        <button type="button" className="cvl-bo-button" onClick={() => void apply(newStationKey())}>
          {t(key ? "settingsScreen.general.replaceStationKey" : "settingsScreen.general.generateStationKey")}
        </button>
        {key && (
          <button type="button" className="cvl-bo-button" onClick={() => void apply("")}>
            {t("settingsScreen.general.removeStationKey")}
          </button>
        )}
      </div>
    </div>
  );
}

function HoursSection() {
  const { t, record, saveField } = useSettingsForm();
  const hours = record.operatingHours ?? { open: "", close: "" };
  const reset = record.dailyReset;
  const saveReset = (key: string, value: unknown) => void saveField("dailyReset", { ...reset, [key]: value });
  return (
    <>
      <Section title={t("settingsScreen.general.openingHours")} id="hours">
        <div className="cvl-bo-fields">
          <label className="cvl-bo-field">
            {t("settingsScreen.general.opens")}
            <input
              type="time"
              name="operatingHours.open"
              value={hours.open}
              onChange={(e) => void saveField("operatingHours", { ...hours, open: e.target.value })}
            />
          </label>
          <label className="cvl-bo-field">
            {t("settingsScreen.general.closes")}
            <input
              type="time"
              name="operatingHours.close"
              value={hours.close}
              onChange={(e) => void saveField("operatingHours", { ...hours, close: e.target.value })}
            />
          </label>
        </div>
        <OperatingHoursStatus open={hours.open} close={hours.close} timeZone={record.timezone} />
      </Section>
      <Section title={t("settingsScreen.general.dailyReset")} id="daily-reset">
        <label className="cvl-bo-check">
          <input
            type="checkbox"
            name="dailyReset.enabled"
            checked={reset.enabled}
            onChange={(e) => saveReset("enabled", e.target.checked)}
          />
          {t("settingsScreen.general.resetEnabled")}
        </label>
        <div className="cvl-bo-fields">
          <label className="cvl-bo-field">
            {t("settingsScreen.general.resetTime")}
            <input
              type="time"
              name="dailyReset.resetTime"
              value={reset.resetTime}
              onChange={(e) => saveReset("resetTime", e.target.value)}
            />
          </label>
          <NumberSetting
            name="dailyReset.resetOffset"
            label={t("settingsScreen.general.resetOffset")}
            value={reset.resetOffset}
            rule={NUMBER_RULES.resetOffset}
            onSave={(v) => saveReset("resetOffset", v)}
          />
        </div>
        <label className="cvl-bo-check">
          <input
            type="checkbox"
            name="dailyReset.autoReset"
            checked={reset.autoReset}
            onChange={(e) => saveReset("autoReset", e.target.checked)}
          />
          {t("settingsScreen.general.autoReset")}
        </label>
        <p className="cvl-bo-muted">
          {t("settingsScreen.general.resetsAt", { time: reset.resetTime || "02:00" })}
        </p>
      </Section>
    </>
  );
}

function CustomerDisplaySection() {
  const { t, notify, monitorCount } = useSettingsForm();
  const run = async (action: () => Promise<string | void>) => {
    try {
      const text = await action();
      if (text) notify(text, "success");
    } catch (e) {
      notify(messageOf(e) || t("settingsScreen.general.displayFailed"), "error");
    }
  };
  const moveHere = async () => {
    if (await moveCurrentWindowToSecondaryMonitor()) return t("settingsScreen.general.windowMoved");
    await enterCustomerDisplayFullscreen();
    notify(t("settingsScreen.general.singleMonitor"), "info");
  };
  return (
    <Section title={t("settingsScreen.general.customerDisplay")} id="customer-display">
      <p className="cvl-bo-muted" data-monitor-count={monitorCount ?? ""}>
        {t("settingsScreen.general.monitors", { count: monitorCount ?? "…" })}
      </p>
      <div className="cvl-bo-row">
        <button
          type="button"
          className="cvl-bo-button"
          onClick={() =>
            void run(async () => {
              await openCustomerDisplayOnSecondMonitor();
              return t("settingsScreen.general.displayOpened");
            })
          }
        >
          {t("settingsScreen.general.openDisplay")}
        </button>
        <button
          type="button"
          className="cvl-bo-button"
          onClick={() =>
            void run(async () => {
              await openCustomerMiniDisplay();
              return t("settingsScreen.general.miniOpened");
            })
          }
        >
          {t("settingsScreen.general.openMini")}
        </button>
        <button type="button" className="cvl-bo-button" onClick={() => void run(moveHere)}>
          {t("settingsScreen.general.moveWindow")}
        </button>
      </div>
    </Section>
  );
}

export function GeneralTab() {
  const { t, record } = useSettingsForm();
  const coords = record.restaurantCoordinates ?? record.restaurant_coordinates;
  return (
    <div className="cvl-settings-tab" data-tab="general">
      <Section title={t("settingsScreen.general.restaurant")} id="restaurant">
        <div className="cvl-bo-fields">
          <TextSetting field="restaurantName" label={t("settingsScreen.general.name")} check={nameProblem} />
          <TextSetting field="restaurantEmail" type="email" label={t("settingsScreen.general.email")} />
          <TextSetting field="restaurantPhone" type="tel" label={t("settingsScreen.general.phone")} />
          <TextSetting
            field="restaurantPostcode"
            label={t("settingsScreen.general.postcode")}
            maxLength={10}
            placeholder="L1 6DT"
          />
        </div>
        <TextSetting
          field="restaurantAddress"
          multiline
          label={t("settingsScreen.general.address")}
          check={textProblem}
        />
        <p className="cvl-bo-muted" data-coordinates={coords ? "set" : "unset"}>
          {coords
            ? t("settingsScreen.general.locationSet", {
                lat: coords.lat.toFixed(5),
                lng: coords.lng.toFixed(5),
              })
            : t("settingsScreen.general.locationUnset")}
        </p>
      </Section>
      <Section title={t("settingsScreen.general.regional")} id="regional">
        <div className="cvl-bo-fields">
          <SelectSetting
            field="timezone"
            label={t("settingsScreen.general.timezone")}
            options={plain(TIMEZONES)}
          />
          <SelectSetting
            field="currency"
            label={t("settingsScreen.general.currency")}
            options={plain(CURRENCIES)}
          />
          <SelectSetting
            field="dateFormat"
            label={t("settingsScreen.general.dateFormat")}
            options={plain(DATE_FORMATS)}
          />
          <SelectSetting
            field="timeFormat"
            label={t("settingsScreen.general.timeFormat")}
            options={[
              { value: "24h", label: t("settingsScreen.general.time24") },
              { value: "12h", label: t("settingsScreen.general.time12") },
            ]}
          />
        </div>
      </Section>
      <LanguageSection />
      <LanServerSection />
      <HoursSection />
      <CustomerDisplaySection />
    </div>
  );
}
