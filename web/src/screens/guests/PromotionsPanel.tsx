// Promotions guests see on the service: drafts, publishing, pausing and
// archiving, a notification to opted-in guests, performance and audience size.
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { guestsApi, listOf } from "./guestsApi";
import {
  EMPTY_PROMOTION,
  PROMO_TYPES,
  errorText,
  promotionBody,
  type Body,
  type PromoType,
  type PromotionForm,
} from "./guestsRules";
import { ErrorBox } from "./LoyaltyPanel";
import { useGuestsLoad } from "./useGuestsLoad";

const text = (value: unknown) => (value === undefined || value === null ? "" : String(value));
/** An ISO time as the value of a local date-time field. */
function localField(iso: unknown): string {
  if (!iso) return "";
  const date = new Date(String(iso));
  if (Number.isNaN(date.getTime())) return "";
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

function formOf(p: Body): PromotionForm {
  const eligibility = (p.eligibility ?? {}) as Body;
  const audiences = Array.isArray(eligibility.audiences)
    ? (eligibility.audiences as string[]).join(", ")
    : "";
  return {
    id: text(p.id),
    title: text(p.title),
    description: text(p.description),
    promoType: (PROMO_TYPES as readonly string[]).includes(text(p.promoType))
      ? (p.promoType as PromoType)
      : "restaurant_promotion",
    status: text(p.status) || "draft",
    startsAt: localField(p.startsAt),
    endsAt: localField(p.endsAt),
    ctaLabel: text(p.ctaLabel),
    ctaUrl: text(p.ctaUrl),
    terms: text(p.terms),
    multiplier: text(p.corvellaPointsMultiplier ?? 2),
    audiences: audiences || EMPTY_PROMOTION.audiences,
    allowFavorited: eligibility.allowFavorited === true,
  };
}

export function PromotionsPanel({ tenantId }: { tenantId: string }) {
  const { t } = useTranslation();
  const [form, setForm] = useState<PromotionForm>(EMPTY_PROMOTION);
  const [message, setMessage] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [details, setDetails] = useState<Body | null>(null);
  const list = useGuestsLoad(
    tenantId ? () => guestsApi.listPromotions(tenantId) : null,
    tenantId,
    t("guests.promotions.loadFailed"),
  );
  if (!tenantId) return <p className="cvl-bo-muted">{t("guests.promotions.noTenant")}</p>;

  async function act(work: () => Promise<string | null>, fallback: string) {
    setMessage(null);
    setFailure(null);
    try {
      setMessage(await work());
      list.reload();
    } catch (error) {
      setFailure(errorText(error, fallback));
    }
  }

  const save = (publish: boolean) =>
    act(async () => {
      await guestsApi.savePromotion(tenantId, promotionBody(form, publish));
      setForm(EMPTY_PROMOTION);
      return publish ? t("guests.promotions.published") : t("guests.promotions.saved");
    }, t("guests.saveFailed"));
  const status = (id: string, next: string) =>
    act(async () => {
      await guestsApi.setPromotionStatus(tenantId, id, next);
      return null;
    }, t("guests.promotions.statusFailed"));
  const notify = (id: string) =>
    act(async () => {
      const answer = await guestsApi.notifyPromotion(tenantId, id);
      return t("guests.promotions.notifyQueued", {
        queued: text(answer.queued ?? 0),
        audience: text(answer.audience ?? 0),
      });
    }, t("guests.promotions.notifyFailed"));
  const performance = (id: string) =>
    act(async () => {
      setDetails({ ...(await guestsApi.promotionPerformance(tenantId, id)), id });
      return null;
    }, t("guests.promotions.loadFailed"));
  const audience = () =>
    act(async () => {
      const eligibility = promotionBody(form, false).eligibility as Body;
      const answer = await guestsApi.previewAudience(tenantId, eligibility);
      return t("guests.promotions.audienceCount", { count: text(answer.count ?? 0) });
    }, t("guests.promotions.loadFailed"));

  const input = (
    key: "title" | "description" | "ctaLabel" | "ctaUrl" | "terms" | "audiences" | "multiplier",
    type = "text",
  ) => (
    <label key={key}>
      {t("guests.promotions.fields." + key)}
      <input
        className="cvl-bo-field"
        name={"promo-" + key}
        type={type}
        value={form[key]}
        onChange={(e) => setForm({ ...form, [key]: e.target.value })}
      />
    </label>
  );

  return (
    <div className="cvl-guests-panel" data-panel="promotions">
      <ErrorBox error={list.error} />
      <table className="cvl-bo-table">
        <tbody>
          {listOf(list.data).map((p) => {
            const id = text(p.id);
            return (
              <tr key={id} data-promotion={id}>
                <td>
                  <strong>{text(p.title)}</strong>
                  <div className="cvl-bo-muted">
                    {(PROMO_TYPES as readonly string[]).includes(text(p.promoType))
                      ? t("guests.promotions.types." + text(p.promoType))
                      : text(p.promoType)}
                  </div>
                </td>
                <td>
                  <span className="cvl-bo-badge">
                    {t("guests.promotions.status." + (text(p.status) || "draft"))}
                  </span>
                </td>
                <td className="cvl-bo-row">
                  <button type="button" className="cvl-bo-button" onClick={() => setForm(formOf(p))}>
                    {t("guests.edit")}
                  </button>
                  {p.status === "published" && (
                    <>
                      <button
                        type="button"
                        className="cvl-bo-button"
                        onClick={() => void status(id, "paused")}
                      >
                        {t("guests.promotions.pause")}
                      </button>
                      <button type="button" className="cvl-bo-button" onClick={() => void notify(id)}>
                        {t("guests.promotions.notify")}
                      </button>
                    </>
                  )}
                  {p.status !== "archived" && (
                    <button
                      type="button"
                      className="cvl-bo-button"
                      onClick={() => void status(id, "archived")}
                    >
                      {t("guests.promotions.archive")}
                    </button>
                  )}
                  <button type="button" className="cvl-bo-button" onClick={() => void performance(id)}>
                    {t("guests.promotions.performance")}
                  </button>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {details && (
        <div className="cvl-bo-figures" data-detail="performance">
          <div className="cvl-bo-figure">
            <span className="cvl-bo-muted">{t("guests.promotions.claims")}</span>
            <strong>{text(details.claims ?? 0)}</strong>
          </div>
          <div className="cvl-bo-figure">
            <span className="cvl-bo-muted">{t("guests.promotions.uniqueClaimants")}</span>
            <strong>{text(details.uniqueClaimants ?? 0)}</strong>
          </div>
          <div className="cvl-bo-figure">
            <span className="cvl-bo-muted">{t("guests.promotions.pointsAwarded")}</span>
            <strong>{text(details.corvellaPointsAwarded ?? 0)}</strong>
          </div>
        </div>
      )}
      <h3>{form.id ? t("guests.promotions.editTitle") : t("guests.promotions.newTitle")}</h3>
      <div className="cvl-bo-fields">
        {input("title")}
        {input("description")}
        <label>
          {t("guests.promotions.fields.type")}
          <select
            className="cvl-bo-field"
            name="promo-type"
            value={form.promoType}
            onChange={(e) => setForm({ ...form, promoType: e.target.value as PromoType })}
          >
            {PROMO_TYPES.map((type) => (
              <option key={type} value={type}>
                {t("guests.promotions.types." + type)}
              </option>
            ))}
          </select>
        </label>
        {form.promoType === "corvellapoints_multiplier" && input("multiplier")}
        <label>
          {t("guests.promotions.fields.startsAt")}
          <input
            className="cvl-bo-field"
            type="datetime-local"
            value={form.startsAt}
            onChange={(e) => setForm({ ...form, startsAt: e.target.value })}
          />
        </label>
        <label>
          {t("guests.promotions.fields.endsAt")}
          <input
            className="cvl-bo-field"
            type="datetime-local"
            value={form.endsAt}
            onChange={(e) => setForm({ ...form, endsAt: e.target.value })}
          />
        </label>
        {input("ctaLabel")}
        {input("ctaUrl")}
        {input("terms")}
        {input("audiences")}
        <label className="cvl-bo-check">
          <input
            type="checkbox"
            checked={form.allowFavorited}
            onChange={(e) => setForm({ ...form, allowFavorited: e.target.checked })}
          />
          {t("guests.promotions.fields.allowFavorited")}
        </label>
      </div>
      <div className="cvl-bo-row">
        <button type="button" className="cvl-bo-button" onClick={() => void save(false)}>
          {t("guests.save")}
        </button>
        <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={() => void save(true)}>
          {t("guests.promotions.publish")}
        </button>
        <button type="button" className="cvl-bo-button" onClick={() => void audience()}>
          {t("guests.promotions.previewAudience")}
        </button>
        {form.id && (
          <button type="button" className="cvl-bo-button" onClick={() => setForm(EMPTY_PROMOTION)}>
            {t("guests.cancel")}
          </button>
        )}
      </div>
      {message && <p role="status">{message}</p>}
      <ErrorBox error={failure} />
    </div>
  );
}
