// The restaurant's own points programme: figures, customers and their ledger,
// rewards, the earning rule, redeeming for a discount and the network reward.
import { AmountField } from "../../ui/AmountField";
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { loyaltyService, type LoyaltyObject } from "../../services/loyalty/loyaltyService";
import { BackOfficeTabs } from "../../ui/BackOfficeTabs";
import { useDebouncedValue } from "../../lib/useDebouncedValue";
import {
  errorText,
  pounds,
  redeemBody,
  rewardBody,
  ruleBody,
  ruleProblem,
  ruleForm,
  signedPoints,
  type RewardForm,
} from "./guestsRules";
import { useGuestsLoad } from "./useGuestsLoad";

type Tab = "dashboard" | "customers" | "rewards" | "rules" | "corvellapoints";
const TABS: readonly Tab[] = ["dashboard", "customers", "rewards", "rules", "corvellapoints"];
const NEW_REWARD: RewardForm = { title: "", description: "", pointsCost: "100" };

const text = (value: unknown) => (value === undefined || value === null ? "" : String(value));
const num = (value: unknown) => Number(value) || 0;
const when = (value: unknown) => (value ? new Date(String(value)).toLocaleString() : "");

export function LoyaltyPanel({ tenantId }: { tenantId: string }) {
  const { t } = useTranslation();
  const [tab, setTab] = useState<Tab>("dashboard");
  if (!tenantId) return <p className="cvl-bo-muted">{t("guests.loyalty.noTenant")}</p>;
  return (
    <div className="cvl-guests-panel" data-panel="loyalty">
      <BackOfficeTabs
        tabs={TABS}
        current={tab}
        onChoose={setTab}
        label={(name) => t("guests.loyalty.tabs." + name)}
      />
      {tab === "dashboard" && <Dashboard tenantId={tenantId} />}
      {tab === "customers" && <Customers tenantId={tenantId} />}
      {tab === "rewards" && <Rewards tenantId={tenantId} />}
      {tab === "rules" && <Rules tenantId={tenantId} />}
      {tab === "corvellapoints" && <NetworkReward tenantId={tenantId} />}
    </div>
  );
}

export function ErrorBox({ error }: { error: string | null }) {
  return error ? (
    <div className="cvl-bo-error" role="alert">
      {error}
    </div>
  ) : null;
}

export function Figure({ label, value, name }: { label: string; value: unknown; name?: string }) {
  return (
    <div className="cvl-bo-figure" data-figure={name}>
      <span className="cvl-bo-muted">{label}</span>
      <strong>{text(value)}</strong>
    </div>
  );
}

function Dashboard({ tenantId }: { tenantId: string }) {
  const { t } = useTranslation();
  const load = useGuestsLoad(
    async () => ({
      dashboard: ((await loyaltyService.getDashboard(tenantId)) ?? {}) as LoyaltyObject,
      activity: await loyaltyService.listActivity(tenantId, 30),
    }),
    tenantId,
    t("guests.loyalty.loadFailed"),
  );
  const d = load.data?.dashboard ?? {};
  return (
    <div className="cvl-bo-section">
      <ErrorBox error={load.error} />
      <div className="cvl-bo-figures">
        {(
          ["activeMembers", "pointsIssued", "pointsRedeemed", "rewardsRedeemed", "repeatCustomers"] as const
        ).map((key) => (
          <Figure key={key} name={key} label={t("guests.loyalty." + key)} value={num(d[key])} />
        ))}
        <Figure
          name="enabled"
          label={t("guests.loyalty.status")}
          value={d.enabled === false || !d.rule ? t("guests.loyalty.off") : t("guests.loyalty.on")}
        />
      </div>
      <h3>{t("guests.loyalty.recentActivity")}</h3>
      <table className="cvl-bo-table">
        <tbody>
          {(load.data?.activity ?? []).map((row, index) => (
            <tr key={text(row.id) || index}>
              <td>{text(row.customerName ?? row.name)}</td>
              <td>{text(row.customerPhone ?? row.phone)}</td>
              <td>{signedPoints(row.points)}</td>
              <td>{text(row.reason)}</td>
              <td>{when(row.createdAt)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function Customers({ tenantId }: { tenantId: string }) {
  const { t } = useTranslation();
  const [search, setSearch] = useState("");
  const query = useDebouncedValue(search.trim(), 300);
  const [chosen, setChosen] = useState<string | null>(null);
  const [phone, setPhone] = useState("");
  const [points, setPoints] = useState("");
  const [message, setMessage] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const list = useGuestsLoad(
    () => loyaltyService.listCustomers(tenantId, query, 50),
    tenantId + "|" + query,
    t("guests.loyalty.loadFailed"),
  );
  const detail = useGuestsLoad(
    chosen
      ? async () => ({
          customer: await loyaltyService.getCustomer(tenantId, chosen),
          ledger: await loyaltyService.listCustomerLedger(tenantId, chosen, 50),
        })
      : null,
    tenantId + "|" + (chosen ?? ""),
    t("guests.loyalty.loadFailed"),
  );

  async function redeem() {
    setMessage(null);
    setFailure(null);
    try {
      const answer = (await loyaltyService.redeem(tenantId, redeemBody(phone, points))) as LoyaltyObject;
      setMessage(
        t("guests.loyalty.redeemed") + " " + num(answer.pointsUsed) + " → " + pounds(answer.discountAmount),
      );
      list.reload();
    } catch (error) {
      setFailure(errorText(error, t("guests.loyalty.redeemFailed")));
    }
  }

  return (
    <div className="cvl-bo-section">
      <ErrorBox error={list.error} />
      <div className="cvl-bo-toolbar">
        <input
          className="cvl-bo-field"
          type="search"
          name="search"
          value={search}
          placeholder={t("guests.loyalty.search")}
          onChange={(event) => setSearch(event.target.value)}
        />
      </div>
      <table className="cvl-bo-table">
        <tbody>
          {(list.data ?? []).map((c) => (
            <tr key={text(c.id)} className="cvl-guests-row" onClick={() => setChosen(text(c.id))}>
              <td>{text(c.name)}</td>
              <td>{text(c.phone)}</td>
              <td>{num(c.loyaltyPoints)}</td>
              <td>{"+" + num(c.lifetimeEarned) + " / −" + num(c.lifetimeRedeemed)}</td>
              <td>{c.vip ? <span className="cvl-bo-badge">VIP</span> : null}</td>
              <td>{t("guests.loyalty.visits", { count: num(c.visits) })}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {chosen && detail.data && (
        <div className="cvl-bo-card" data-detail="customer">
          <ErrorBox error={detail.error} />
          <h3>{text(detail.data.customer?.name)}</h3>
          <div className="cvl-bo-muted">
            {text(detail.data.customer?.phone)} · {num(detail.data.customer?.loyaltyPoints)}{" "}
            {t("guests.loyalty.pts")}
          </div>
          <table className="cvl-bo-table">
            <tbody>
              {detail.data.ledger.map((entry, index) => (
                <tr key={text(entry.id) || index}>
                  <td>{signedPoints(entry.points)}</td>
                  <td>{text(entry.reason)}</td>
                  <td>{when(entry.createdAt)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <h3>{t("guests.loyalty.redeemTitle")}</h3>
      <div className="cvl-bo-toolbar">
        <input
          className="cvl-bo-field"
          name="redeemPhone"
          value={phone}
          placeholder={t("guests.loyalty.phone")}
          onChange={(event) => setPhone(event.target.value)}
        />
        <input
          className="cvl-bo-field"
          name="redeemPoints"
          inputMode="numeric"
          value={points}
          placeholder={t("guests.loyalty.points")}
          onChange={(event) => setPoints(event.target.value)}
        />
        <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={() => void redeem()}>
          {t("guests.loyalty.redeem")}
        </button>
      </div>
      {message && <p role="status">{message}</p>}
      <ErrorBox error={failure} />
    </div>
  );
}

function Rewards({ tenantId }: { tenantId: string }) {
  const { t } = useTranslation();
  const [form, setForm] = useState<RewardForm>(NEW_REWARD);
  const [message, setMessage] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const list = useGuestsLoad(
    () => loyaltyService.listRewards(tenantId),
    tenantId,
    t("guests.loyalty.loadFailed"),
  );

  async function save() {
    setMessage(null);
    setFailure(null);
    const body = rewardBody(form);
    if (!body) return setFailure(t("guests.loyalty.titleRequired"));
    try {
      await loyaltyService.upsertReward(tenantId, body);
      setMessage(t("guests.loyalty.rewardSaved"));
      setForm(NEW_REWARD);
      list.reload();
    } catch (error) {
      setFailure(errorText(error, t("guests.loyalty.rewardSaveFailed")));
    }
  }

  async function toggle(reward: LoyaltyObject) {
    setFailure(null);
    try {
      await loyaltyService.setRewardActive(tenantId, text(reward.id), reward.active === false);
      list.reload();
    } catch {
      setFailure(t("guests.loyalty.rewardUpdateFailed"));
    }
  }

  return (
    <div className="cvl-bo-section">
      <ErrorBox error={list.error} />
      <div className="cvl-bo-cards">
        {(list.data ?? []).map((reward) => (
          <div key={text(reward.id)} className="cvl-bo-card" data-reward={text(reward.id)}>
            <strong>{text(reward.title)}</strong>
            <div className="cvl-bo-muted">{text(reward.description)}</div>
            <div>
              {num(reward.pointsCost)} {t("guests.loyalty.pts")}{" "}
              <span className={reward.active === false ? "cvl-bo-badge cvl-bo-badge-off" : "cvl-bo-badge"}>
                {reward.active === false ? t("guests.inactive") : t("guests.active")}
              </span>
            </div>
            <div className="cvl-bo-row">
              <button
                type="button"
                className="cvl-bo-button"
                onClick={() =>
                  setForm({
                    id: text(reward.id),
                    title: text(reward.title),
                    description: text(reward.description),
                    pointsCost: text(reward.pointsCost),
                  })
                }
              >
                {t("guests.edit")}
              </button>
              <button type="button" className="cvl-bo-button" onClick={() => void toggle(reward)}>
                {reward.active === false ? t("guests.activate") : t("guests.deactivate")}
              </button>
            </div>
          </div>
        ))}
      </div>
      <div className="cvl-bo-fields">
        <label>
          {t("guests.loyalty.rewardTitle")}
          <input
            className="cvl-bo-field"
            name="rewardTitle"
            value={form.title}
            onChange={(e) => setForm({ ...form, title: e.target.value })}
          />
        </label>
        <label>
          {t("guests.description")}
          <input
            className="cvl-bo-field"
            name="rewardDescription"
            value={form.description}
            onChange={(e) => setForm({ ...form, description: e.target.value })}
          />
        </label>
        <label>
          {t("guests.loyalty.pointsCost")}
          <input
            className="cvl-bo-field"
            name="rewardCost"
            inputMode="numeric"
            value={form.pointsCost}
            onChange={(e) => setForm({ ...form, pointsCost: e.target.value })}
          />
        </label>
      </div>
      <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={() => void save()}>
        {t("guests.save")}
      </button>
      {message && <p role="status">{message}</p>}
      <ErrorBox error={failure} />
    </div>
  );
}

function Rules({ tenantId }: { tenantId: string }) {
  const { t } = useTranslation();
  const rule = useGuestsLoad(
    () => loyaltyService.getRule(tenantId),
    tenantId,
    t("guests.loyalty.loadFailed"),
  );
  const [edits, setEdits] = useState<Partial<ReturnType<typeof ruleForm>>>({});
  const [message, setMessage] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const form = { ...ruleForm(rule.data), ...edits };

  async function save() {
    setMessage(null);
    setFailure(null);
    const problem = ruleProblem(form);
    if (problem) {
      setFailure(t(problem.key, problem.values));
      return;
    }
    try {
      await loyaltyService.upsertRule(tenantId, ruleBody(form));
      setMessage(t("guests.loyalty.ruleSaved"));
      setEdits({});
      rule.reload();
    } catch (error) {
      setFailure(errorText(error, t("guests.loyalty.ruleSaveFailed")));
    }
  }

  const fields = ["pointsPerCurrency", "redeemRate", "vipThresholdPoints", "minSpend"] as const;
  return (
    <div className="cvl-bo-section">
      <ErrorBox error={rule.error} />
      {rule.data === null && !rule.error && <p className="cvl-bo-muted">{t("guests.loyalty.noRule")}</p>}
      <div className="cvl-bo-fields">
        {fields.map((key) => (
          <label key={key}>
            {t("guests.loyalty.rule." + key)}
            <AmountField
              className="cvl-bo-field"
              name={key}
              rule={{ negative: true }}
              value={form[key]}
              onChange={(typed) => setEdits({ ...edits, [key]: typed })}
            />
          </label>
        ))}
      </div>
      <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={() => void save()}>
        {t("guests.save")}
      </button>
      {message && <p role="status">{message}</p>}
      <ErrorBox error={failure} />
    </div>
  );
}

function NetworkReward({ tenantId }: { tenantId: string }) {
  const { t } = useTranslation();
  const [failure, setFailure] = useState<string | null>(null);
  const load = useGuestsLoad(
    async () => ({
      rewards: await loyaltyService.listCorvellaPointsParticipations(tenantId),
      redemptions: await loyaltyService.listCorvellaPointsRedemptions(tenantId, 40),
    }),
    tenantId,
    t("guests.loyalty.loadFailed"),
  );

  async function flip(entry: LoyaltyObject) {
    setFailure(null);
    try {
      await loyaltyService.setCorvellaPointsParticipation(
        tenantId,
        text(entry.rewardId ?? entry.id),
        !(entry.optedIn ?? entry.active),
      );
      load.reload();
    } catch {
      setFailure(t("guests.loyalty.participationFailed"));
    }
  }

  return (
    <div className="cvl-bo-section">
      <h3>Corvella Rewards</h3>
      <ErrorBox error={load.error ?? failure} />
      <div className="cvl-bo-cards">
        {(load.data?.rewards ?? []).map((entry) => (
          <button
            type="button"
            key={text(entry.rewardId ?? entry.id)}
            className="cvl-bo-card cvl-guests-choice"
            aria-pressed={(entry.optedIn ?? entry.active) === true}
            onClick={() => void flip(entry)}
          >
            <strong>{text(entry.title ?? entry.name)}</strong>
            <span className="cvl-bo-muted">
              {num(entry.cost ?? entry.pointsCost)} CorvellaPoints · {text(entry.rewardType)}
            </span>
            <span
              className={(entry.optedIn ?? entry.active) ? "cvl-bo-badge" : "cvl-bo-badge cvl-bo-badge-off"}
            >
              {(entry.optedIn ?? entry.active) ? t("guests.loyalty.optedIn") : t("guests.loyalty.optedOut")}
            </span>
          </button>
        ))}
      </div>
      <h3>{t("guests.loyalty.redemptions")}</h3>
      <table className="cvl-bo-table">
        <tbody>
          {(load.data?.redemptions ?? []).map((row, index) => (
            <tr key={text(row.id) || index}>
              <td>{text(row.rewardTitle)}</td>
              <td>{num(row.pointsSpent ?? row.cost)}</td>
              <td>{when(row.createdAt)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
