// The keyboard tab: the screen keyboard's settings for this station. Every
// change is saved at once and the open keyboard follows it.
import { useEffect, useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import {
  readOskSettings,
  subscribeOskSettings,
  updateOskSettings,
  type AutoOpen,
  type KeyboardSize,
  type LetterLayout,
  type OskSettings,
} from "../../ui/osk/oskSettings";

function Choice<T extends string>({
  label,
  value,
  options,
  disabled,
  onChange,
}: {
  label: string;
  value: T;
  options: readonly (readonly [T, string])[];
  disabled: boolean;
  onChange: (value: T) => void;
}) {
  return (
    <label className="cvl-bo-field">
      <span>{label}</span>
      <select value={value} disabled={disabled} onChange={(e) => onChange(e.target.value as T)}>
        {options.map(([id, text]) => (
          <option key={id} value={id}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

export function KeyboardTab() {
  const { t } = useTranslation();
  const [settings, setSettings] = useState<OskSettings>(readOskSettings);
  useEffect(() => subscribeOskSettings(setSettings), []);
  const off = !settings.enabled;

  return (
    <section className="cvl-bo-section cvl-hw-keyboard">
      <h3>{t("osk.title")}</h3>
      <label className="cvl-bo-check">
        <input
          type="checkbox"
          checked={settings.enabled}
          onChange={(e) => updateOskSettings({ enabled: e.target.checked })}
        />
        <span>{t("hardware.oskEnabled")}</span>
      </label>
      <div className="cvl-bo-fields">
        <Choice<AutoOpen>
          label={t("hardware.autoOpen")}
          value={settings.autoOpen}
          disabled={off}
          options={[
            ["touch", t("hardware.autoOpenTouch")],
            ["always", t("hardware.autoOpenAlways")],
            ["never", t("hardware.autoOpenNever")],
          ]}
          onChange={(autoOpen) => updateOskSettings({ autoOpen })}
        />
        <Choice<LetterLayout>
          label={t("hardware.layout")}
          value={settings.layout}
          disabled={off}
          options={[
            ["tr", t("hardware.layoutTr")],
            ["en", t("hardware.layoutEn")],
          ]}
          onChange={(layout) => updateOskSettings({ layout })}
        />
        <Choice<KeyboardSize>
          label={t("hardware.size")}
          value={settings.size}
          disabled={off}
          options={[
            ["compact", t("hardware.sizeCompact")],
            ["normal", t("hardware.sizeNormal")],
            ["large", t("hardware.sizeLarge")],
          ]}
          onChange={(size) => updateOskSettings({ size })}
        />
      </div>
    </section>
  );
}
