// Guest reviews (the two switches, saved at once, and moderation one review
// at a time) and the products featured on the homepage.
import { useCallback, useEffect, useState } from "react";
import { menuService } from "../../../services/catalogue/menuService";
import { useProducts } from "../../../services/catalogue/liveSources";
import type { JsonObject } from "../../../lib/jsonValues";
import { useTranslation } from "../../../i18n/useTranslation";
import { updateRestaurantSettings, type RestaurantSettings } from "../../../services/settings";
import { websiteReviewsApi, type WebsiteReview } from "../../../services/site";
import { Section } from "./Section";
import { HOMEPAGE_PRODUCT_LIMIT, REVIEW_STATUS_KEYS, type SiteEditorForm } from "./siteRules";
import { NoticeLine } from "./NoticeLine";
import { messageOf, useNotice } from "./useNotice";

type Switch = "websiteReviewsEnabled" | "googleReviewsEnabled";

const SWITCHES: { key: Switch; label: string }[] = [
  { key: "websiteReviewsEnabled", label: "website.reviews.visitors" },
  { key: "googleReviewsEnabled", label: "website.reviews.google" },
];

export function ReviewsSection({
  tenantId,
  form,
  update,
}: {
  tenantId: string;
  form: SiteEditorForm;
  update: (change: Partial<SiteEditorForm>) => void;
}) {
  const { t } = useTranslation();
  const [reviews, setReviews] = useState<WebsiteReview[]>([]);
  const [busy, setBusy] = useState<string | null>(null);
  const [notice, show] = useNotice();

  const load = useCallback(
    (signal?: AbortSignal) =>
      websiteReviewsApi.list(tenantId, { signal }).then(
        (list) => !signal?.aborted && setReviews(list),
        () => {},
      ),
    [tenantId],
  );
  useEffect(() => {
    const controller = new AbortController();
    void load(controller.signal);
    return () => controller.abort();
  }, [load]);

  const saveReviews = async (
    change: Partial<SiteEditorForm>,
    undo: Partial<SiteEditorForm>,
    done: string,
  ) => {
    update(change);
    const next = { ...form, ...change };
    const partial: Record<string, unknown> = {};
    if ("websiteReviewsEnabled" in change) partial.websiteReviewsEnabled = next.websiteReviewsEnabled;
    if ("googleReviewsEnabled" in change || "googlePlaceUrl" in change) {
      partial.googleReviewsEnabled = next.googleReviewsEnabled;
      partial.googlePlaceUrl = next.googlePlaceUrl.trim() || null;
    }
    try {
      await updateRestaurantSettings(tenantId, partial as Partial<RestaurantSettings>);
      show(done);
    } catch (e) {
      update(undo);
      show(messageOf(e) || t("website.reviews.failed"), true);
    }
  };
  const toggle = (key: Switch, on: boolean) => {
    const texts =
      key === "websiteReviewsEnabled"
        ? ["website.reviews.on", "website.reviews.off"]
        : ["website.reviews.googleOn", "website.reviews.googleOff"];
    void saveReviews({ [key]: on }, { [key]: !on }, t(on ? texts[0] : texts[1]));
  };

  const moderate = async (review: WebsiteReview, action: "approve" | "reject") => {
    if (busy) return;
    setBusy(review.id);
    try {
      await websiteReviewsApi[action](tenantId, review.id);
    } catch (e) {
      show(messageOf(e) || t("website.reviews.failed"), true);
    } finally {
      await load();
      setBusy(null);
    }
  };

  return (
    <Section id="reviews" title={t("website.reviews.title")}>
      {SWITCHES.map(({ key, label }) => (
        <label key={key} className="cvl-bo-check">
          <input
            type="checkbox"
            name={key}
            checked={form[key]}
            onChange={(e) => toggle(key, e.target.checked)}
          />
          {t(label)}
        </label>
      ))}
      <div className="cvl-bo-row">
        <label className="cvl-bo-field cvl-bo-grow">
          {t("website.reviews.placeUrl")}
          <input
            name="googlePlaceUrl"
            value={form.googlePlaceUrl}
            placeholder="https://maps.google.com/…"
            onChange={(e) => update({ googlePlaceUrl: e.target.value })}
          />
        </label>
        <button
          type="button"
          className="cvl-bo-button cvl-web-align-end"
          onClick={() =>
            void saveReviews({ googlePlaceUrl: form.googlePlaceUrl }, {}, t("website.reviews.linkSaved"))
          }
        >
          {t("website.reviews.saveLink")}
        </button>
      </div>
      <NoticeLine notice={notice} />
      {reviews.length === 0 ? (
        <p className="cvl-bo-muted">{t("website.reviews.none")}</p>
      ) : (
        <ul className="cvl-web-reviews">
          {reviews.map((review) => (
            <li key={review.id} className="cvl-bo-card" data-review={review.id} data-status={review.status}>
              <div className="cvl-bo-spread">
                <strong>
                  {t("website.reviews.rating", { author: review.authorName, rating: review.rating })}
                </strong>
                <span
                  className={
                    "cvl-bo-badge" +
                    (review.status === "pending"
                      ? " cvl-bo-badge-warn"
                      : review.status === "rejected"
                        ? " cvl-bo-badge-off"
                        : "")
                  }
                >
                  {t(REVIEW_STATUS_KEYS[review.status])}
                </span>
              </div>
              <p>{review.body}</p>
              <div className="cvl-bo-row">
                {review.status !== "approved" && (
                  <button
                    type="button"
                    className="cvl-bo-button cvl-bo-small"
                    disabled={busy !== null}
                    onClick={() => void moderate(review, "approve")}
                  >
                    {t("website.reviews.approve")}
                  </button>
                )}
                {review.status !== "rejected" && (
                  <button
                    type="button"
                    className="cvl-bo-button cvl-bo-small cvl-bo-danger"
                    disabled={busy !== null}
                    onClick={() => void moderate(review, "reject")}
                  >
                    {t("website.reviews.hide")}
                  </button>
                )}
              </div>
            </li>
          ))}
        </ul>
      )}
    </Section>
  );
}

export function HomepageProducts({ tenantId }: { tenantId: string }) {
  const { t } = useTranslation();
  const { products } = useProducts(tenantId);
  // A tick shows at once; it goes back when the save fails.
  const [ticks, setTicks] = useState<Record<string, boolean>>({});
  const [notice, show] = useNotice();
  const shown = products.slice(0, HOMEPAGE_PRODUCT_LIMIT);

  const feature = async (id: string, on: boolean) => {
    const product = shown.find((p) => p.id === id);
    if (!product) return;
    setTicks((current) => ({ ...current, [id]: on }));
    try {
      await menuService.updateProduct(tenantId, id, {
        ...(product as unknown as JsonObject),
        is_featured: on,
        isFeatured: on,
      });
    } catch {
      setTicks((current) => ({ ...current, [id]: !on }));
      show(t("website.products.failed"), true);
    }
  };

  return (
    <Section id="products" title={t("website.products.title")}>
      <p className="cvl-bo-muted">{t("website.products.hint")}</p>
      <NoticeLine notice={notice} />
      {shown.length === 0 ? (
        <p className="cvl-bo-muted">{t("website.products.none")}</p>
      ) : (
        <div className="cvl-web-products">
          {shown.map((product) => (
            <label key={product.id} className="cvl-bo-check cvl-web-product" data-product={product.id}>
              <input
                type="checkbox"
                checked={ticks[product.id] ?? product.is_featured}
                onChange={(e) => void feature(product.id, e.target.checked)}
              />
              <span>{product.name}</span>
              {!product.available && (
                <span className="cvl-bo-badge cvl-bo-badge-off">{t("website.products.hidden")}</span>
              )}
            </label>
          ))}
        </div>
      )}
    </Section>
  );
}
