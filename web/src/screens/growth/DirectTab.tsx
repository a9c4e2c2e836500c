// Direct orders › performance: how much of the period came direct rather than
// through platforms, what QR codes and campaigns brought, and the
// opportunities the cloud sees, each with the button that acts on it.
import { useEffect, useState } from "react";
import {
  normaliseDirect,
  opportunityAction,
  opportunityText,
  type DirectFigures,
  type OpportunityAction,
} from "./data/directFigures";
import { growthApi } from "./data/growthApi";
import { useTranslation } from "../../i18n/useTranslation";
import { formatMoney } from "../../lib/round2";

export interface DirectTabProps {
  tenantId: string;
  preset: string;
  onAction(action: OpportunityAction): void;
}

const percent = (v: number | null) => (v === null ? "—" : v + "%");

export function DirectTab({ tenantId, preset, onAction }: DirectTabProps) {
  const { t } = useTranslation();
  const [figures, setFigures] = useState<DirectFigures | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [round, setRound] = useState(0);

  useEffect(() => {
    let live = true;
    growthApi.getDirect(tenantId, preset).then(
      (answer) => live && (setFigures(normaliseDirect(answer)), setError(null)),
      (e: unknown) =>
        live && setError(e instanceof Error && e.message ? e.message : t("growth.direct.loadFailed")),
    );
    return () => {
      live = false;
    };
  }, [tenantId, preset, round, t]);

  if (error !== null)
    return (
      <div className="cvl-bo-section">
        <p className="cvl-bo-error">{error}</p>
        <button
          type="button"
          className="cvl-bo-button"
          onClick={() => {
            setError(null);
            setRound((r) => r + 1);
          }}
        >
          {t("growth.direct.retry")}
        </button>
      </div>
    );
  if (!figures) return <p className="cvl-bo-muted">{t("growth.direct.loading")}</p>;

  const cards: [string, string, string?][] = [
    ["directOrderPercent", percent(figures.directOrderPercent)],
    ["marketplaceDependency", percent(figures.marketplaceDependencyPercent)],
    ["directRevenue", formatMoney(figures.directRevenue)],
    ["marketplaceRevenue", formatMoney(figures.marketplaceRevenue)],
    figures.directReturningCustomers === null
      ? ["directReturning", "—", t("growth.direct.customersLater")]
      : ["directReturning", String(figures.directReturningCustomers)],
    ["directRepeatRate", percent(figures.directRepeatRatePercent)],
    ["qrOrders", String(figures.qrAttributedOrders)],
    ["qrRevenue", formatMoney(figures.attributedQrRevenue)],
    ["campaignRevenue", formatMoney(figures.attributedCampaignRevenue)],
  ];
  if (figures.commissionConfigured) {
    cards.push(["marketplaceCommission", formatMoney(figures.estimatedMarketplaceCommission ?? 0)]);
    cards.push(["commissionAvoided", formatMoney(figures.estimatedAvoidedCommission ?? 0)]);
  }
  const buttonText: Record<OpportunityAction, string> = {
    campaign: t("growth.direct.createCampaign"),
    loyalty: t("growth.direct.editLoyalty"),
    qr: t("growth.direct.createQr"),
  };

  return (
    <div className="cvl-bo-section" data-testid="growth-direct">
      <div className="cvl-bo-figures">
        {cards.map(([key, value, note]) => (
          <div key={key} className="cvl-bo-figure" data-direct={key}>
            <span className="cvl-bo-small">{t("growth.direct.figures." + key)}</span>
            <strong>{value}</strong>
            {note && <span className="cvl-bo-muted">{note}</span>}
          </div>
        ))}
      </div>
      {figures.commissionConfigured && <p className="cvl-bo-muted">{t("growth.direct.estimateNote")}</p>}
      {figures.opportunities.length > 0 && (
        <>
          <h3>{t("growth.direct.opportunities")}</h3>
          <div className="cvl-bo-cards">
            {figures.opportunities.map((o, i) => {
              const action = opportunityAction(o.cta);
              return (
                <div key={o.key + i} className="cvl-bo-card" data-opportunity={o.key}>
                  <p>
                    {t("growth.direct.opportunity." + opportunityText(o.key), {
                      pct: o.value ?? 0,
                      count: o.value ?? 0,
                    })}
                  </p>
                  <button
                    type="button"
                    className="cvl-bo-button cvl-bo-primary"
                    onClick={() => onAction(action)}
                  >
                    {buttonText[action]}
                  </button>
                </div>
              );
            })}
          </div>
        </>
      )}
    </div>
  );
}
