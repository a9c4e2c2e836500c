// The point-of-sale tab: automatic printing per channel, the receipt with its
// preview, and VAT with a worked example.
import { clampFontScale } from "../../services/printing/printSettings";
import { CheckSetting, NumberSetting, Section, SelectSetting, TextSetting } from "./fields";
import { useSettingsForm } from "./settingsForm";
import { NUMBER_RULES, receiptPreviewLines, vatExample } from "./settingsRules";

const QR_MODES = ["off", "corvella", "website", "loyalty"] as const;

function ReceiptSection() {
  const { t, record, saveField } = useSettingsForm();
  const mode = record.receiptQrMode ?? "off";
  const noWebsite = mode === "website" && !record.websiteUrl && !record.restaurantWebsiteUrl;
  const scale = (field: "receiptTitleFontScale" | "receiptBodyFontScale") => (
    <label className="cvl-bo-field">
      {t("settingsScreen.pos." + field)}
      <select
        name={field}
        value={String(clampFontScale(record[field]))}
        onChange={(e) => void saveField(field, clampFontScale(e.target.value))}
      >
        {[1, 2, 3].map((n) => (
          <option key={n} value={n}>
            {n}×
          </option>
        ))}
      </select>
    </label>
  );
  return (
    <Section title={t("settingsScreen.pos.receipt")} id="receipt">
      <div className="cvl-settings-split">
        <div className="cvl-settings-stack">
          <TextSetting field="receiptHeader" label={t("settingsScreen.pos.receiptHeader")} />
          <TextSetting field="receiptFooter" label={t("settingsScreen.pos.receiptFooter")} />
          <div className="cvl-bo-fields">
            {scale("receiptTitleFontScale")}
            {scale("receiptBodyFontScale")}
          </div>
          <SelectSetting
            field="receiptQrMode"
            label={t("settingsScreen.pos.qrMode")}
            options={QR_MODES.map((value) => ({ value, label: t("settingsScreen.pos.qr." + value) }))}
          />
          {mode !== "off" && (
            <TextSetting field="receiptQrCaption" label={t("settingsScreen.pos.qrCaption")} />
          )}
          {noWebsite && <p className="cvl-bo-warning">{t("settingsScreen.pos.websiteMissing")}</p>}
          {mode === "loyalty" && (
            <TextSetting field="receiptLoyaltyUrl" type="url" label={t("settingsScreen.pos.loyaltyUrl")} />
          )}
        </div>
        <div className="cvl-settings-stack">
          <span className="cvl-bo-muted">{t("settingsScreen.pos.preview")}</span>
          <pre className="cvl-settings-receipt" data-receipt-preview>
            {receiptPreviewLines(
              record.receiptHeader,
              record.receiptFooter,
              mode,
              record.receiptQrCaption,
            ).join("\n")}
          </pre>
        </div>
      </div>
    </Section>
  );
}

function VatSection() {
  const { t, record, saveField } = useSettingsForm();
  const example = vatExample(record.vatRate, record.vatInclusive);
  return (
    <Section title={t("settingsScreen.pos.vat")} id="vat">
      <CheckSetting field="showVAT" label={t("settingsScreen.pos.showVAT")} />
      <CheckSetting field="vatInclusive" label={t("settingsScreen.pos.vatInclusive")} />
      <div className="cvl-bo-fields">
        <NumberSetting
          name="vatRate"
          label={t("settingsScreen.pos.vatRate")}
          value={record.vatRate}
          rule={NUMBER_RULES.vatRate}
          step={0.1}
          onSave={(v) => void saveField("vatRate", v)}
        />
      </div>
      <dl className="cvl-settings-vat" data-vat-example>
        <dt>{t("settingsScreen.pos.vatPrice")}</dt>
        <dd>£100.00</dd>
        <dt>{t("settingsScreen.pos.vatNet")}</dt>
        <dd data-vat="net">£{example.net}</dd>
        <dt>{t("settingsScreen.pos.vatAmount")}</dt>
        <dd data-vat="vat">£{example.vat}</dd>
        <dt>{t("settingsScreen.pos.vatTotal")}</dt>
        <dd data-vat="total">£{example.total}</dd>
      </dl>
    </Section>
  );
}

export function PosTab() {
  const { t } = useSettingsForm();
  return (
    <div className="cvl-settings-tab" data-tab="pos">
      <Section title={t("settingsScreen.pos.autoPrint")} id="auto-print">
        <div className="cvl-bo-fields">
          <CheckSetting field="autoPrintPOS" label={t("settingsScreen.pos.autoPrintPOS")} />
          <CheckSetting field="autoPrintKiosk" label={t("settingsScreen.pos.autoPrintKiosk")} />
          <CheckSetting field="autoPrintMobile" label={t("settingsScreen.pos.autoPrintMobile")} />
          <CheckSetting field="autoPrintOnline" label={t("settingsScreen.pos.autoPrintOnline")} />
        </div>
      </Section>
      <ReceiptSection />
      <VatSection />
    </div>
  );
}
