// Vovarez, the service's verified food critics: who visited, invitations,
// their reviews (with the restaurant's response or a flag), ratings and perks.
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { BackOfficeTabs } from "../../ui/BackOfficeTabs";
import { guestsApi, listOf, type GourmetList } from "./guestsApi";
import {
  INVITATION_TYPES,
  errorText,
  flagBody,
  invitationBody,
  type Body,
  type InvitationForm,
} from "./guestsRules";
import { ErrorBox } from "./LoyaltyPanel";
import { useGuestsLoad } from "./useGuestsLoad";

type Tab = "visitors" | "invitations" | "reviews" | "articles" | "ratings" | "perks";
const TABS: readonly Tab[] = ["visitors", "invitations", "reviews", "articles", "ratings", "perks"];
const LISTS: Record<Tab, GourmetList[]> = {
  visitors: ["visitors"],
  invitations: ["invitations", "candidates"],
  reviews: ["reviews"],
  articles: ["article-mentions"],
  ratings: ["ratings"],
  perks: ["perks"],
};
const NEW_INVITATION: InvitationForm = {
  inviteeUserId: "",
  invitationType: "tasting",
  title: "",
  startsAt: "",
  locationLabel: "",
  capacity: "",
};

const text = (value: unknown) => (value === undefined || value === null ? "" : String(value));

export function GourmetPanel({ tenantId }: { tenantId: string }) {
  const { t } = useTranslation();
  const [tab, setTab] = useState<Tab>("visitors");
  const [form, setForm] = useState<InvitationForm>(NEW_INVITATION);
  const [responses, setResponses] = useState<Record<string, string>>({});
  const [message, setMessage] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const load = useGuestsLoad(
    tenantId
      ? async () => {
          const lists = LISTS[tab];
          const answers = await Promise.all(lists.map((list) => guestsApi.gourmetList(tenantId, list)));
          return Object.fromEntries(lists.map((list, i) => [list, answers[i]])) as Partial<
            Record<GourmetList, unknown>
          >;
        }
      : null,
    tenantId + "|" + tab,
    t("guests.gourmet.loadFailed"),
  );
  const rows = (list: GourmetList) => listOf(load.data?.[list]);

  async function act(work: () => Promise<unknown>, done: string | null, fallback: string) {
    setMessage(null);
    setFailure(null);
    try {
      await work();
      setMessage(done);
      load.reload();
    } catch (error) {
      setFailure(errorText(error, fallback));
    }
  }

  const pickable = [...rows("visitors"), ...rows("candidates")].filter((v) => v.publicProfile !== false);

  return (
    <div className="cvl-guests-panel" data-panel="gourmet">
      <BackOfficeTabs
        tabs={TABS}
        current={tab}
        onChoose={setTab}
        label={(name) => t("guests.gourmet.tabs." + name)}
      />
      <ErrorBox error={load.error} />
      {tab === "visitors" && (
        <table className="cvl-bo-table">
          <tbody>
            {rows("visitors").map((v, index) => (
              <tr key={text(v.userId ?? v.id) || index}>
                <td>{text(v.displayName)}</td>
                <td>{text(v.tier)}</td>
                <td>{text(v.lastVisitAt).slice(0, 10)}</td>
                <td>
                  {v.publicProfile !== false && (
                    <button
                      type="button"
                      className="cvl-bo-button"
                      onClick={() => {
                        setForm({ ...NEW_INVITATION, inviteeUserId: text(v.userId ?? v.id) });
                        setTab("invitations");
                      }}
                    >
                      {t("guests.gourmet.invite")}
                    </button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {tab === "invitations" && (
        <div className="cvl-bo-section">
          <table className="cvl-bo-table">
            <tbody>
              {rows("invitations").map((inv) => (
                <tr key={text(inv.id)} data-invitation={text(inv.id)}>
                  <td>{text(inv.title)}</td>
                  <td>{t("guests.gourmet.types." + text(inv.invitationType))}</td>
                  <td>{text(inv.inviteeName ?? inv.inviteeUserId)}</td>
                  <td>
                    <span className="cvl-bo-badge">
                      {t("guests.gourmet.status." + (text(inv.status) || "pending"))}
                    </span>
                  </td>
                  <td>
                    {(inv.status === "pending" || inv.status === "accepted") && (
                      <button
                        type="button"
                        className="cvl-bo-button"
                        onClick={() =>
                          void act(
                            () => guestsApi.cancelInvitation(tenantId, text(inv.id)),
                            null,
                            t("guests.gourmet.cancelFailed"),
                          )
                        }
                      >
                        {t("guests.cancel")}
                      </button>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <div className="cvl-bo-fields">
            <label>
              {t("guests.gourmet.invitee")}
              <select
                className="cvl-bo-field"
                name="invitee"
                value={form.inviteeUserId}
                onChange={(e) => setForm({ ...form, inviteeUserId: e.target.value })}
              >
                <option value="">—</option>
                {pickable.map((v) => (
                  <option key={text(v.userId ?? v.id)} value={text(v.userId ?? v.id)}>
                    {text(v.displayName)}
                  </option>
                ))}
              </select>
            </label>
            <label>
              {t("guests.gourmet.type")}
              <select
                className="cvl-bo-field"
                name="invitationType"
                value={form.invitationType}
                onChange={(e) =>
                  setForm({ ...form, invitationType: e.target.value as InvitationForm["invitationType"] })
                }
              >
                {INVITATION_TYPES.map((type) => (
                  <option key={type} value={type}>
                    {t("guests.gourmet.types." + type)}
                  </option>
                ))}
              </select>
            </label>
            <label>
              {t("guests.gourmet.title")}
              <input
                className="cvl-bo-field"
                name="inviteTitle"
                value={form.title}
                onChange={(e) => setForm({ ...form, title: e.target.value })}
              />
            </label>
            <label>
              {t("guests.gourmet.startsAt")}
              <input
                className="cvl-bo-field"
                type="datetime-local"
                value={form.startsAt}
                onChange={(e) => setForm({ ...form, startsAt: e.target.value })}
              />
            </label>
            <label>
              {t("guests.gourmet.location")}
              <input
                className="cvl-bo-field"
                value={form.locationLabel}
                onChange={(e) => setForm({ ...form, locationLabel: e.target.value })}
              />
            </label>
            <label>
              {t("guests.gourmet.capacity")}
              <input
                className="cvl-bo-field"
                inputMode="numeric"
                value={form.capacity}
                onChange={(e) => setForm({ ...form, capacity: e.target.value })}
              />
            </label>
          </div>
          <button
            type="button"
            className="cvl-bo-button cvl-bo-primary"
            disabled={form.inviteeUserId === ""}
            onClick={() =>
              void act(
                async () => {
                  await guestsApi.invite(tenantId, invitationBody(form));
                  setForm(NEW_INVITATION);
                },
                t("guests.gourmet.invited"),
                t("guests.gourmet.inviteFailed"),
              )
            }
          >
            {t("guests.gourmet.sendInvite")}
          </button>
        </div>
      )}
      {tab === "reviews" &&
        rows("reviews").map((review) => {
          const id = text(review.id);
          const response = (review.response ?? null) as Body | null;
          return (
            <div key={id} className="cvl-bo-card" data-review={id}>
              <div className="cvl-bo-spread">
                <strong>{text(review.reviewerName)}</strong>
                <span>
                  {text(review.overallRating)}/5 · {text(review.tier)}
                </span>
              </div>
              <p>{text(review.body ?? review.text)}</p>
              {response && (
                <div className="cvl-bo-muted">
                  {t("guests.gourmet.response")}: {text(response.body)} (
                  {t("guests.gourmet.edits", { count: text(response.editCount ?? 0) })})
                </div>
              )}
              <textarea
                className="cvl-bo-field"
                name="response"
                value={responses[id] ?? text(response?.body)}
                onChange={(e) => setResponses({ ...responses, [id]: e.target.value })}
              />
              <div className="cvl-bo-row">
                <button
                  type="button"
                  className="cvl-bo-button cvl-bo-primary"
                  onClick={() =>
                    void act(
                      () =>
                        guestsApi.respondToReview(
                          tenantId,
                          id,
                          (responses[id] ?? text(response?.body)).trim(),
                        ),
                      t("guests.gourmet.responseSaved"),
                      t("guests.saveFailed"),
                    )
                  }
                >
                  {t("guests.gourmet.saveResponse")}
                </button>
                <button
                  type="button"
                  className="cvl-bo-button"
                  onClick={() =>
                    void act(
                      () => guestsApi.flag(tenantId, flagBody("review", id)),
                      t("guests.gourmet.flagged"),
                      t("guests.saveFailed"),
                    )
                  }
                >
                  {t("guests.gourmet.flag")}
                </button>
              </div>
            </div>
          );
        })}
      {tab === "articles" && (
        <table className="cvl-bo-table">
          <tbody>
            {rows("article-mentions").map((article) => (
              <tr key={text(article.id)}>
                <td>{text(article.title)}</td>
                <td>{text(article.authorName)}</td>
                <td>
                  <button
                    type="button"
                    className="cvl-bo-button"
                    onClick={() =>
                      void act(
                        () => guestsApi.flag(tenantId, flagBody("article", text(article.id))),
                        t("guests.gourmet.flagged"),
                        t("guests.saveFailed"),
                      )
                    }
                  >
                    {t("guests.gourmet.flag")}
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {tab === "ratings" && (
        <div className="cvl-bo-figures">
          {(load.data?.ratings && !Array.isArray(load.data.ratings) && !(load.data.ratings as Body).items
            ? [load.data.ratings as Body]
            : rows("ratings")
          ).map((r, index) => (
            <div key={index} className="cvl-bo-figure">
              <span className="cvl-bo-muted">
                {t("guests.gourmet.verifiedRating", { count: text(r.verifiedCount ?? 0) })}
              </span>
              <strong>{text(r.verifiedRating ?? "—")}</strong>
              <span className="cvl-bo-muted">
                {text(r.gourmetSentiment)} · {text(r.methodologyVersion)}
              </span>
            </div>
          ))}
        </div>
      )}
      {tab === "perks" && (
        <div className="cvl-bo-cards">
          {rows("perks").map((perk) => (
            <div key={text(perk.id)} className="cvl-bo-card">
              <strong>{text(perk.title)}</strong>
              <div className="cvl-bo-muted">{text(perk.description)}</div>
              <button
                type="button"
                className="cvl-bo-button"
                onClick={() =>
                  void act(
                    () => guestsApi.savePerk(tenantId, { ...perk, active: perk.active === false }),
                    null,
                    t("guests.saveFailed"),
                  )
                }
              >
                {perk.active === false ? t("guests.activate") : t("guests.deactivate")}
              </button>
            </div>
          ))}
        </div>
      )}
      {message && <p role="status">{message}</p>}
      <ErrorBox error={failure} />
    </div>
  );
}
