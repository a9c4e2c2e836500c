// The delivery tab: the delivery service, its radius and the postcode
// whitelist, with the postcode areas found around the restaurant.
import { useState } from "react";
import type { OutcodeSuggestion } from "../../services/geo";
import type { DeliveryCheckArea } from "../../services/settings";
import { CheckSetting, DeferredTextInput, NumberSetting, Section } from "./fields";
import { useSettingsForm } from "./settingsForm";
import { findPostcodeAreas } from "./restaurantLocation";
import { addAllOutcodes, hasOutcode, NUMBER_RULES, postcodeEntry, toggleOutcode } from "./settingsRules";

function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : "";
}

function PostcodeAreas({
  area,
  saveArea,
}: {
  area: DeliveryCheckArea;
  saveArea: (next: DeliveryCheckArea) => void;
}) {
  const { t, record, tenantId, saveFields } = useSettingsForm();
  const [suggested, setSuggested] = useState<OutcodeSuggestion[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const find = async () => {
    setBusy(true);
    setError("");
    try {
      const found = await findPostcodeAreas(record, tenantId, saveFields, {
        noPostcode: t("settingsScreen.delivery.noPostcode"),
        noneFound: t("settingsScreen.delivery.noneFound"),
      });
      setSuggested(found);
    } catch (e) {
      setSuggested([]);
      setError(messageOf(e) || t("settingsScreen.delivery.loadFailed"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="cvl-settings-stack" data-postcode-areas>
      <div className="cvl-bo-row">
        <button type="button" className="cvl-bo-button" disabled={busy} onClick={() => void find()}>
          {t("settingsScreen.delivery.findAreas")}
        </button>
        {suggested.length > 0 && (
          <button
            type="button"
            className="cvl-bo-button cvl-bo-primary"
            onClick={() =>
              saveArea({
                ...area,
                postcodes: addAllOutcodes(area.postcodes, suggested),
                postcodeFilterEnabled: true,
              })
            }
          >
            {t("settingsScreen.delivery.addAll")}
          </button>
        )}
      </div>
      {error && (
        <p className="cvl-bo-error" role="alert">
          {error}
        </p>
      )}
      {suggested.length > 0 && (
        <>
          <p className="cvl-bo-muted">{t("settingsScreen.delivery.found", { count: suggested.length })}</p>
          <div className="cvl-bo-row">
            {suggested.map((s) => (
              <button
                key={s.outcode}
                type="button"
                className="cvl-bo-tab"
                data-outcode={s.outcode}
                aria-pressed={hasOutcode(area.postcodes, s.outcode)}
                onClick={() =>
                  saveArea({
                    ...area,
                    postcodes: toggleOutcode(area.postcodes, s.outcode),
                    postcodeFilterEnabled: true,
                  })
                }
              >
                {s.outcode} · {s.distanceMiles}mi
              </button>
            ))}
          </div>
        </>
      )}
    </div>
  );
}

export function DeliveryTab() {
  const { t, record, saveField } = useSettingsForm();
  const area = record.deliveryCheckArea;
  const saveArea = (next: DeliveryCheckArea) => void saveField("deliveryCheckArea", next);
  return (
    <div className="cvl-settings-tab" data-tab="delivery">
      <Section title={t("settingsScreen.delivery.service")} id="delivery-service">
        <CheckSetting field="deliveryServiceEnabled" label={t("settingsScreen.delivery.enabled")} />
        <div className="cvl-bo-fields">
          <NumberSetting
            name="deliveryCheckArea.radius"
            label={t("settingsScreen.delivery.radius")}
            value={area.radius}
            rule={NUMBER_RULES.radius}
            step={0.5}
            onSave={(v) => saveArea({ ...area, radius: v as number })}
          />
        </div>
      </Section>
      <Section title={t("settingsScreen.delivery.postcodes")} id="postcodes">
        <label className="cvl-bo-check">
          <input
            type="checkbox"
            name="deliveryCheckArea.postcodeFilterEnabled"
            checked={area.postcodeFilterEnabled}
            onChange={(e) => saveArea({ ...area, postcodeFilterEnabled: e.target.checked })}
          />
          {t("settingsScreen.delivery.filterEnabled")}
        </label>
        {area.postcodeFilterEnabled && (
          <div className="cvl-settings-stack">
            {area.postcodes.map((code, index) => (
              <div key={index} className="cvl-bo-row">
                <DeferredTextInput
                  name={"deliveryCheckArea.postcodes." + index}
                  aria-label={t("settingsScreen.delivery.postcode")}
                  value={code}
                  maxLength={10}
                  save={(text) =>
                    saveArea({
                      ...area,
                      postcodes: area.postcodes.map((p, i) => (i === index ? postcodeEntry(text) : p)),
                    })
                  }
                />
                <button
                  type="button"
                  className="cvl-bo-button cvl-bo-danger"
                  onClick={() =>
                    saveArea({ ...area, postcodes: area.postcodes.filter((_, i) => i !== index) })
                  }
                >
                  {t("settingsScreen.delivery.remove")}
                </button>
              </div>
            ))}
            <div className="cvl-bo-row">
              <button
                type="button"
                className="cvl-bo-button"
                onClick={() => saveArea({ ...area, postcodes: [...area.postcodes, ""] })}
              >
                {t("settingsScreen.delivery.addPostcode")}
              </button>
            </div>
          </div>
        )}
        <PostcodeAreas area={area} saveArea={saveArea} />
      </Section>
    </div>
  );
}
