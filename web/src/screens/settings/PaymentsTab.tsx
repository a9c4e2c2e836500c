// The payments tab: the online payment methods and the Stripe connection test.
import { useState } from "react";
import {
  METHODS_THAT_CANNOT_COMPLETE,
  payPalButtonsCanLoad,
} from "../../services/payments/paymentMethodService";
import { isSecretMarker, settingsApi, type PaymentMethods } from "../../services/settings";
import { DeferredTextInput, Section } from "./fields";
import { useSettingsForm } from "./settingsForm";
import { stripeFailure, stripeKeyEntered } from "./settingsRules";

type Member = keyof PaymentMethods;

interface MemberForm {
  member: Member;
  environments: readonly string[];
  texts: readonly string[];
  secrets: readonly ("secretKey" | "publishableKey")[];
}

const MEMBERS: readonly MemberForm[] = [
  { member: "stripe", environments: ["test", "live"], texts: [], secrets: ["publishableKey", "secretKey"] },
  {
    member: "paypal",
    environments: ["sandbox", "live"],
    texts: ["clientId", "currency"],
    secrets: ["secretKey"],
  },
  { member: "klarna", environments: ["sandbox", "live"], texts: ["clientToken"], secrets: [] },
  { member: "googlePay", environments: ["test", "production"], texts: ["merchantId"], secrets: [] },
  { member: "applePay", environments: ["sandbox", "production"], texts: ["merchantId"], secrets: [] },
  { member: "amazonPay", environments: ["sandbox", "production"], texts: ["merchantId"], secrets: [] },
];

function StripeTest() {
  const { t, tenantId, record, notify } = useSettingsForm();
  const [busy, setBusy] = useState(false);
  const test = async () => {
    if (!tenantId) {
      notify(
        t("settingsScreen.payments.stripeTestError", { msg: t("settingsScreen.payments.noRestaurant") }),
        "error",
      );
      return;
    }
    setBusy(true);
    try {
      const result = await settingsApi.testOnlinePaymentsConnection(tenantId);
      if (result.ok) {
        notify(t("settingsScreen.payments.stripeOk", { account: result.message }), "success");
      } else {
        const { msg, saveFirst } = stripeFailure(result.message, stripeKeyEntered(record));
        const text = t("settingsScreen.payments.stripeFailed", { msg });
        notify(saveFirst ? text + t("settingsScreen.payments.saveFirst") : text, "error");
      }
    } finally {
      setBusy(false);
    }
  };
  return (
    <button type="button" className="cvl-bo-button" disabled={busy} onClick={() => void test()}>
      {t("settingsScreen.payments.testStripe")}
    </button>
  );
}

function MemberSection({ form }: { form: MemberForm }) {
  const { t, record, saveField } = useSettingsForm();
  const methods = record.paymentMethods;
  const entry = methods[form.member] as unknown as Record<string, unknown>;
  const save = (key: string, value: unknown) =>
    void saveField("paymentMethods", { ...methods, [form.member]: { ...entry, [key]: value } });
  const text = (key: string, secret: boolean) => {
    const raw = entry[key];
    const value = secret && isSecretMarker(raw) ? "" : typeof raw === "string" ? raw : "";
    return (
      <label key={key} className="cvl-bo-field">
        {t("settingsScreen.payments.fields." + key)}
        <DeferredTextInput
          name={"paymentMethods." + form.member + "." + key}
          type={secret ? "password" : "text"}
          autoComplete={secret ? "off" : undefined}
          value={value}
          save={(text) => save(key, key === "currency" ? text.toUpperCase() : text)}
        />
      </label>
    );
  };
  return (
    <Section title={t("settingsScreen.payments.members." + form.member)} id={"pay-" + form.member}>
      <label className="cvl-bo-check">
        <input
          type="checkbox"
          name={"paymentMethods." + form.member + ".enabled"}
          checked={entry.enabled === true}
          onChange={(e) => save("enabled", e.target.checked)}
        />
        {t("settingsScreen.payments.enabled")}
      </label>
      {METHODS_THAT_CANNOT_COMPLETE[form.member] !== undefined && (
        <p className="cvl-bo-muted" data-note="not-offered">
          {t("settingsScreen.payments.notOfferedAtTill")}
        </p>
      )}
      {form.member === "paypal" && !payPalButtonsCanLoad() && (
        <p className="cvl-bo-muted" data-note="not-offered">
          {t("settingsScreen.payments.notOfferedPayPal")}
        </p>
      )}
      {entry.enabled === true && (
        <div className="cvl-bo-fields">
          <label className="cvl-bo-field">
            {t("settingsScreen.payments.environment")}
            <select
              name={"paymentMethods." + form.member + ".environment"}
              value={String(entry.environment ?? form.environments[0])}
              onChange={(e) => save("environment", e.target.value)}
            >
              {form.environments.map((env) => (
                <option key={env} value={env}>
                  {t("settingsScreen.payments.env." + env)}
                </option>
              ))}
            </select>
          </label>
          {form.texts.map((key) => text(key, false))}
          {form.secrets.map((key) => text(key, true))}
        </div>
      )}
      {form.member === "stripe" && (
        <div className="cvl-bo-row">
          <StripeTest />
          {methods.stripe.secretConfigured === true && (
            <span className="cvl-bo-badge">{t("settingsScreen.payments.secretConfigured")}</span>
          )}
        </div>
      )}
    </Section>
  );
}

export function PaymentsTab() {
  return (
    <div className="cvl-settings-tab" data-tab="payments">
      {MEMBERS.map((form) => (
        <MemberSection key={form.member} form={form} />
      ))}
    </div>
  );
}
