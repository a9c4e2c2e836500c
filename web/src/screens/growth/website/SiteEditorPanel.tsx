// The restaurant's public website: contact details, logo, homepage texts,
// meal deals, delivery-zone and search-engine texts, homepage products, guest
// reviews and the reservation deposit; the custom domain; and, for a site
// embedded into the restaurant's own website, the embed codes.
import { MONEY, amountTextProblem } from "../../../lib/inputRules";
import { AmountField } from "../../../ui/AmountField";
import { useCallback, useEffect, useState } from "react";
import { geocodeAddress } from "../../../services/geo";
import { growthApi } from "../data/growthApi";
import type { LogoQuota } from "../data/brandRecords";
import { useTranslation } from "../../../i18n/useTranslation";
import { openWebLink } from "../../../services/notify/openWebLink";
import { updateRestaurantSettings, useRestaurantSettings } from "../../../services/settings";
import type { RestaurantSettings } from "../../../services/settings";
import { HOSTED_SITE_DOMAIN } from "../../../lib/buildSettings";
import { siteApi, type SiteInfo } from "../../../services/site";
import { useTenant } from "../../../services/tenant/tenantContext";
import { fitLogoToBox, uploadedLogo } from "./logoImage";
import {
  formFromSettings,
  geocodeQuery,
  isEmbedMode,
  liveSiteAddress,
  logoBoxFor,
  siteSettingsUpdate,
  type ContactKey,
  type SiteContentKey,
  type SiteEditorForm,
} from "./siteRules";
import { EmbedSection } from "./EmbedSection";
import { Section } from "./Section";
import { HomepageProducts, ReviewsSection } from "./ReviewsSection";
import { NoticeLine } from "./NoticeLine";
import { messageOf, useNotice } from "./useNotice";
import "../../../ui/styles/backOffice.css";
import "./website.css";

type Raw = Record<string, unknown>;
type Update = (change: Partial<SiteEditorForm>) => void;

function TextField({
  label,
  value,
  onChange,
  multiline,
  name,
  placeholder,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  multiline?: boolean;
  name: string;
  placeholder?: string;
}) {
  return (
    <label className="cvl-bo-field">
      {label}
      {multiline ? (
        <textarea name={name} rows={3} value={value} onChange={(e) => onChange(e.target.value)} />
      ) : (
        <input
          name={name}
          value={value}
          placeholder={placeholder}
          onChange={(e) => onChange(e.target.value)}
        />
      )}
    </label>
  );
}

function DomainSection({
  tenantId,
  site,
  onSite,
}: {
  tenantId: string;
  site: SiteInfo | null;
  onSite: (site: SiteInfo) => void;
}) {
  const { t } = useTranslation();
  const [hostname, setHostname] = useState(site?.customDomain ?? "");
  const [busy, setBusy] = useState(false);
  const [notice, show] = useNotice();

  const add = async () => {
    setBusy(true);
    try {
      onSite(await siteApi.addCustomDomain(tenantId, hostname.trim()));
      show(t("website.domain.saved"));
    } catch (e) {
      show(messageOf(e) || t("website.domain.failed"), true);
    } finally {
      setBusy(false);
    }
  };
  const verify = async () => {
    setBusy(true);
    try {
      const next = await siteApi.verifyCustomDomain(tenantId);
      onSite(next);
      const active = next.customDomainStatus === "active";
      show(t(active ? "website.domain.active" : "website.domain.notReady"), !active);
    } catch (e) {
      show(messageOf(e) || t("website.domain.failed"), true);
    } finally {
      setBusy(false);
    }
  };

  const status = site?.customDomain ? (site.customDomainStatus ?? "none") : "none";
  return (
    <Section id="domain" title={t("website.domain.title")}>
      <div className="cvl-bo-row">
        <input
          name="customDomain"
          className="cvl-bo-grow cvl-web-wide"
          value={hostname}
          placeholder="www.example.co.uk"
          onChange={(e) => setHostname(e.target.value)}
        />
        <button
          type="button"
          className="cvl-bo-button"
          disabled={busy || hostname.trim() === ""}
          onClick={() => void add()}
        >
          {t("website.domain.add")}
        </button>
        {site?.customDomain && (
          <button type="button" className="cvl-bo-button" disabled={busy} onClick={() => void verify()}>
            {t("website.domain.verify")}
          </button>
        )}
      </div>
      <p>
        {t("website.domain.status")}:{" "}
        <span
          data-domain-status={status}
          className={
            "cvl-bo-badge" +
            (status === "active" ? "" : status === "pending_dns" ? " cvl-bo-badge-warn" : " cvl-bo-badge-off")
          }
        >
          {t("website.domain.statuses." + status)}
        </span>
        {site?.customDomain && <span className="cvl-web-domain"> {site.customDomain}</span>}
      </p>
      {site?.dns && status !== "active" && site.customDomain && (
        <div className="cvl-web-dns">
          <span className="cvl-bo-muted">{t("website.domain.dnsRecord")}</span>
          <code data-testid="dns-record">
            {site.dns.type} {site.dns.name} → {site.dns.value}
          </code>
          {site.dns.notes && <span className="cvl-bo-muted">{site.dns.notes}</span>}
        </div>
      )}
      <NoticeLine notice={notice} />
    </Section>
  );
}

function LogoField({
  tenantId,
  form,
  update,
  theme,
  quota,
  onQuota,
  saveWith,
}: {
  tenantId: string;
  form: SiteEditorForm;
  update: Update;
  theme: string | null;
  quota: LogoQuota | null;
  onQuota: (quota: LogoQuota) => void;
  saveWith: (form: SiteEditorForm) => void;
}) {
  const { t } = useTranslation();
  const box = logoBoxFor(theme);
  const [notice, show] = useNotice();
  const [candidate, setCandidate] = useState<string | null>(null);
  const [generating, setGenerating] = useState(false);
  const logo = form.content.logoUrl;
  const setContent = (logoUrl: string) => update({ content: { ...form.content, logoUrl } });

  const upload = async (file: File | undefined) => {
    if (!file) return;
    try {
      setContent(await uploadedLogo(file, box));
      show(t("website.brand.logoUploaded"));
    } catch {
      show(t("website.brand.logoFailed"), true);
    }
  };
  const generate = async () => {
    setGenerating(true);
    try {
      const answer = await growthApi.generateLogo(tenantId, {
        name: form.contact.restaurantName.trim(),
        tagline: form.content.tagline.trim(),
        theme,
      });
      onQuota({ used: answer.used, max: answer.max });
      if (!answer.imageDataUrl) throw new Error("no image");
      setCandidate(await fitLogoToBox(answer.imageDataUrl, box));
    } catch {
      show(t("website.brand.generateFailed"), true);
    } finally {
      setGenerating(false);
    }
  };

  const left = quota ? Math.max(0, quota.max - quota.used) : 0;
  return (
    <div className="cvl-web-logo">
      <span className="cvl-bo-field">{t("website.brand.logo")}</span>
      <div className="cvl-bo-row">
        <div className="cvl-web-logo-box" style={{ width: box.width, height: box.height }}>
          {logo ? (
            <img src={logo} alt="" />
          ) : (
            <span className="cvl-bo-muted">{t("website.brand.noLogo")}</span>
          )}
        </div>
        <div className="cvl-web-logo-actions">
          <span className="cvl-bo-muted">
            {t("website.brand.logoBox", { width: box.width, height: box.height })}
          </span>
          <div className="cvl-bo-row">
            <label className="cvl-bo-button cvl-web-file">
              {t("website.brand.uploadLogo")}
              <input
                type="file"
                accept="image/*"
                name="logo"
                onChange={(e) => {
                  void upload(e.target.files?.[0]);
                  e.target.value = "";
                }}
              />
            </label>
            {logo && (
              <button type="button" className="cvl-bo-button cvl-bo-danger" onClick={() => setContent("")}>
                {t("website.brand.removeLogo")}
              </button>
            )}
          </div>
        </div>
      </div>
      {!logo && quota && (
        <div className="cvl-web-generate">
          {left > 0 ? (
            <>
              <button
                type="button"
                className="cvl-bo-button"
                disabled={generating}
                onClick={() => void generate()}
              >
                {generating ? t("website.brand.generating") : t("website.brand.generate")}
              </button>
              <span className="cvl-bo-muted">
                {t("website.brand.generationsLeft", { count: left, max: quota.max })}
              </span>
            </>
          ) : (
            <span className="cvl-bo-muted">{t("website.brand.limitReached", { max: quota.max })}</span>
          )}
          {candidate && (
            <div className="cvl-bo-row">
              <div className="cvl-web-logo-box" style={{ width: box.width, height: box.height }}>
                <img src={candidate} alt="" />
              </div>
              <button
                type="button"
                className="cvl-bo-button cvl-bo-primary"
                onClick={() => {
                  const next = { ...form, content: { ...form.content, logoUrl: candidate } };
                  update({ content: next.content });
                  setCandidate(null);
                  saveWith(next);
                }}
              >
                {t("website.brand.useLogo")}
              </button>
            </div>
          )}
        </div>
      )}
      <NoticeLine notice={notice} />
    </div>
  );
}

const CONTACT_LABELS: Record<ContactKey, string> = {
  restaurantName: "website.brand.name",
  restaurantPhone: "website.brand.phone",
  restaurantEmail: "website.brand.email",
  restaurantAddress: "website.brand.address",
  restaurantPostcode: "website.brand.postcode",
};

function ContentFields({ form, update }: { form: SiteEditorForm; update: Update }) {
  const { t } = useTranslation();
  const field = (key: SiteContentKey, multiline = false, label = "website.content." + key) => (
    <TextField
      key={key}
      name={key}
      label={t(label)}
      multiline={multiline}
      value={form.content[key]}
      onChange={(value) => update({ content: { ...form.content, [key]: value } })}
    />
  );
  return (
    <>
      <div className="cvl-bo-fields cvl-web-fields">
        {field("heroEyebrow")}
        {field("heroTitle")}
        {field("heroSubtitle")}
        {field("trustBar")}
      </div>
      {field("heroDescription", true)}
      <div className="cvl-web-deals">
        {([1, 2, 3] as const).map((n) => (
          <fieldset key={n} className="cvl-web-deal">
            <legend>{t("website.content.deal", { n })}</legend>
            {field(("deal" + n + "Title") as SiteContentKey, false, "website.content.dealTitle")}
            {field(("deal" + n + "Desc") as SiteContentKey, true, "website.content.dealDesc")}
            {field(("deal" + n + "Price") as SiteContentKey, false, "website.content.dealPrice")}
          </fieldset>
        ))}
      </div>
      <div className="cvl-bo-fields">
        {field("deliveryZoneTitle")}
        {field("deliveryZoneSubtitle")}
      </div>
      {field("deliveryZoneBullets", true)}
      <h4>{t("website.content.seo")}</h4>
      <div className="cvl-bo-fields">
        {field("seoTitle")}
        {field("seoKeywords")}
      </div>
      {field("seoDescription", true)}
    </>
  );
}

export interface SiteEditorProps {
  tenantId: string;
  /** Inside another screen: no screen frame of its own. */
  embedded?: boolean;
  /** After a save or a domain change, for a screen that shows the site's logo or address too. */
  onChanged?: () => void;
}

/** A fresh editor for each restaurant: its form is filled once, from that restaurant's settings. */
export function SiteEditor(props: SiteEditorProps) {
  return <SiteEditorForRestaurant key={props.tenantId} {...props} />;
}

function SiteEditorForRestaurant({ tenantId, embedded = false, onChanged }: SiteEditorProps) {
  const { t } = useTranslation();
  const { settings, loading } = useRestaurantSettings(tenantId);
  const stored = settings as unknown as Raw;
  const [site, setSite] = useState<SiteInfo | null>(null);
  const [siteAnswered, setSiteAnswered] = useState(false);
  const [quota, setQuota] = useState<LogoQuota | null>(null);
  const [form, setForm] = useState<SiteEditorForm | null>(null);
  const [saving, setSaving] = useState(false);
  const [notice, show] = useNotice();

  const loadSite = useCallback(
    (signal?: AbortSignal) =>
      siteApi.getSiteInfo(tenantId, { signal }).then(
        (answer) => !signal?.aborted && (setSite(answer), setSiteAnswered(true)),
        () => !signal?.aborted && setSiteAnswered(true),
      ),
    [tenantId],
  );
  useEffect(() => {
    const controller = new AbortController();
    void loadSite(controller.signal);
    growthApi.getLogoQuota(tenantId, { signal: controller.signal }).then(
      (answer) => !controller.signal.aborted && setQuota(answer),
      () => {},
    );
    return () => controller.abort();
  }, [tenantId, loadSite]);

  // The form is filled from the loaded settings and follows them only until
  // the manager changes something: later polls never overwrite what is typed.
  const [filledFrom, setFilledFrom] = useState<RestaurantSettings | null>(null);
  const [touched, setTouched] = useState(false);
  if (!loading && !touched && filledFrom !== settings) {
    setFilledFrom(settings);
    setForm(formFromSettings(stored));
  }
  const update: Update = useCallback((change) => {
    setTouched(true);
    setForm((f) => (f ? { ...f, ...change } : f));
  }, []);

  const save = async (current: SiteEditorForm) => {
    // A deposit that does not read is refused here, not saved as the stored amount with "Saved".
    const deposit = current.reservationDepositEnabled
      ? amountTextProblem(current.reservationDepositAmount, MONEY)
      : null;
    if (deposit) return show(t(deposit.key, deposit.values), true);
    setSaving(true);
    try {
      const found = await geocodeAddress(geocodeQuery(current));
      const partial = siteSettingsUpdate(current, stored, found.coordinates);
      await updateRestaurantSettings(tenantId, partial as Partial<RestaurantSettings>);
      void loadSite();
      show(t("website.saved"));
      onChanged?.();
    } catch {
      show(t("website.saveFailed"), true);
    } finally {
      setSaving(false);
    }
  };

  const className = "cvl-web" + (embedded ? " cvl-web-embedded" : " cvl-bo");
  if (form === null || !siteAnswered)
    return (
      <div className={className} data-screen="website">
        <h2>{t("website.title")}</h2>
        <p className="cvl-bo-muted">{t("website.loading")}</p>
      </div>
    );
  if (form.customTheme)
    return (
      <div className={className} data-screen="website">
        <h2>{t("website.title")}</h2>
        <p className="cvl-bo-warning" data-testid="custom-theme">
          {t("website.customTheme")}
        </p>
      </div>
    );

  const embed = isEmbedMode(form, site, stored);
  const slug = typeof stored.subdomain === "string" && stored.subdomain !== "" ? stored.subdomain : tenantId;
  const address = liveSiteAddress(site, slug, HOSTED_SITE_DOMAIN);
  const saveButton = (
    <button
      type="button"
      className="cvl-bo-button cvl-bo-primary"
      disabled={saving}
      onClick={() => void save(form)}
    >
      {saving ? t("website.saving") : t("website.save")}
    </button>
  );
  const setContact = (key: ContactKey, value: string) =>
    update({ contact: { ...form.contact, [key]: value } });

  return (
    <div className={className} data-screen="website" data-site-mode={embed ? "embed" : "hosted"}>
      <header className="cvl-bo-spread cvl-web-header">
        <div>
          <h2>{t("website.title")}</h2>
          <p className="cvl-bo-muted">{t(embed ? "website.modeEmbed" : "website.modeHosted")}</p>
        </div>
        <div className="cvl-bo-row">
          <span className="cvl-web-address" data-testid="live-address">
            {address}
          </span>
          <button type="button" className="cvl-bo-button" onClick={() => void openWebLink(address)}>
            {t("website.preview")}
          </button>
          {saveButton}
        </div>
      </header>
      <NoticeLine notice={notice} />

      {embed ? (
        <EmbedSection form={form} update={update} site={site} />
      ) : (
        <>
          <DomainSection
            tenantId={tenantId}
            site={site}
            onSite={(next) => {
              setSite(next);
              onChanged?.();
            }}
          />
          <Section id="brand" title={t("website.brand.title")}>
            <LogoField
              tenantId={tenantId}
              form={form}
              update={update}
              theme={site?.theme ?? null}
              quota={quota}
              onQuota={setQuota}
              saveWith={(next) => void save(next)}
            />
            <TextField
              name="tagline"
              label={t("website.brand.tagline")}
              value={form.content.tagline}
              onChange={(tagline) => update({ content: { ...form.content, tagline } })}
            />
            <div className="cvl-bo-fields cvl-web-fields">
              {(Object.keys(CONTACT_LABELS) as ContactKey[]).map((key) => (
                <TextField
                  key={key}
                  name={key}
                  label={t(CONTACT_LABELS[key])}
                  value={form.contact[key]}
                  onChange={(value) => setContact(key, value)}
                />
              ))}
            </div>
          </Section>
          <Section id="deposit" title={t("website.deposit.title")}>
            <label className="cvl-bo-check">
              <input
                type="checkbox"
                name="reservationDepositEnabled"
                checked={form.reservationDepositEnabled}
                onChange={(e) => update({ reservationDepositEnabled: e.target.checked })}
              />
              {t("website.deposit.enabled")}
            </label>
            {form.reservationDepositEnabled && (
              <label className="cvl-bo-field cvl-web-narrow">
                {t("website.deposit.amount")}
                <AmountField
                  name="reservationDepositAmount"
                  rule={MONEY}
                  value={form.reservationDepositAmount}
                  onChange={(typed) => update({ reservationDepositAmount: typed })}
                />
              </label>
            )}
          </Section>
          <ReviewsSection tenantId={tenantId} form={form} update={update} />
          <Section id="content" title={t("website.content.title")}>
            <ContentFields form={form} update={update} />
          </Section>
          <HomepageProducts tenantId={tenantId} />
        </>
      )}
      <div className="cvl-web-footer">{saveButton}</div>
    </div>
  );
}

export default function SiteEditorPanel() {
  const { tenantId } = useTenant();
  return <SiteEditor tenantId={tenantId} />;
}
