// The guests screen: loyalty, consumer insights, promotions and Vovarez. The
// section is not open yet, so the first panel is shown blurred and inert
// under a "Soon" card; opening the section means building with GUESTS_OPEN.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { BackOfficeTabs } from "../../ui/BackOfficeTabs";
import { GUESTS_OPEN } from "../../lib/buildSettings";
import "../../ui/styles/backOffice.css";
import { useTenant } from "../../services/tenant/tenantContext";
import { GourmetPanel } from "./GourmetPanel";
import "./guests.css";
import { InsightsPanel } from "./InsightsPanel";
import { LoyaltyPanel } from "./LoyaltyPanel";
import { PromotionsPanel } from "./PromotionsPanel";

type Tab = "loyalty" | "insights" | "promotions" | "gourmet";
const TABS: readonly Tab[] = ["loyalty", "insights", "promotions", "gourmet"];

export default function GuestsPanel({ open = GUESTS_OPEN }: { open?: boolean }) {
  const { t } = useTranslation();
  const { tenantId } = useTenant();
  const [tab, setTab] = useState<Tab>("loyalty");
  // Each panel mounts on its first show and stays, so its data loads once.
  const [shown, setShown] = useState<ReadonlySet<Tab>>(new Set<Tab>(["loyalty"]));
  const preview = useRef<HTMLDivElement>(null);

  useEffect(() => {
    // React 18 does not know `inert` as a property, so it is set on the node.
    const node = preview.current;
    if (!node) return;
    if (open) node.removeAttribute("inert");
    else node.setAttribute("inert", "");
  }, [open]);

  const choose = (next: Tab) => {
    setTab(next);
    setShown((before) => new Set(before).add(next));
  };

  const panel = (name: Tab) => {
    if (!shown.has(name)) return null;
    const body =
      name === "loyalty" ? (
        <LoyaltyPanel tenantId={tenantId} />
      ) : name === "insights" ? (
        <InsightsPanel tenantId={tenantId} />
      ) : name === "promotions" ? (
        <PromotionsPanel tenantId={tenantId} />
      ) : (
        <GourmetPanel tenantId={tenantId} />
      );
    return (
      <div key={name} hidden={tab !== name}>
        {body}
      </div>
    );
  };

  return (
    <div className="cvl-bo cvl-guests" data-screen="guests" data-open={open}>
      <div className="cvl-guests-stage">
        <div
          ref={preview}
          className={open ? "cvl-guests-content" : "cvl-guests-content cvl-guests-preview"}
          aria-hidden={open ? undefined : true}
        >
          <div>
            <h2>{t("guests.title")}</h2>
            <div className="cvl-bo-muted">{t("guests.subtitle")}</div>
          </div>
          <BackOfficeTabs
            tabs={TABS}
            current={tab}
            onChoose={choose}
            label={(name) => t("guests.tabs." + name)}
          />
          {TABS.map(panel)}
        </div>
        {!open && (
          <div className="cvl-guests-soon" role="note">
            <div className="cvl-guests-soon-card">
              <span className="cvl-guests-soon-tag">{t("guests.soon.tag")}</span>
              <h3>{t("guests.soon.title")}</h3>
              <p>{t("guests.soon.text")}</p>
            </div>
          </div>
        )}
      </div>
    </div>
  );
}
