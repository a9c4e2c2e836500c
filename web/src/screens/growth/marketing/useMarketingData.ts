// The panel's five lists, asked for together and loaded again after each change.
import { useCallback, useEffect, useState } from "react";
import {
  marketingApi,
  type MarketingAutomation,
  type MarketingCampaign,
  type MarketingDashboard,
  type Offer,
} from "../data/marketingApi";

export interface MarketingData {
  dashboard: MarketingDashboard;
  campaigns: MarketingCampaign[];
  automations: MarketingAutomation[];
  triggers: { trigger: string; available: boolean }[];
  offers: Offer[];
}

export function useMarketingData(tenantId: string) {
  const [data, setData] = useState<MarketingData | null>(null);
  const [failed, setFailed] = useState(false);
  const [round, setRound] = useState(0);

  useEffect(() => {
    let live = true;
    Promise.all([
      marketingApi.getDashboard(tenantId, 30),
      marketingApi.listCampaigns(tenantId),
      marketingApi.listAutomations(tenantId),
      marketingApi.getTriggers(tenantId),
      marketingApi.getOffers(tenantId),
    ]).then(
      ([dashboard, campaigns, automations, triggers, offers]) => {
        if (!live) return;
        setData({ dashboard, campaigns, automations, triggers, offers });
        setFailed(false);
      },
      () => live && setFailed(true),
    );
    return () => {
      live = false;
    };
  }, [tenantId, round]);

  const reload = useCallback(() => setRound((r) => r + 1), []);
  return { data, failed, reload };
}
