// The tenant's campaigns that apply on a screen right now, loaded at once and
// every 30 seconds; a failed load leaves none, so nothing is discounted by mistake.
import { useMemo } from "react";
import type { Campaign } from "../catalogue/campaign";
import { menuService } from "../catalogue/menuService";
import { usePolledQuery } from "../../clients/cloud/usePolledQuery";
import { useOptionalTenant } from "../tenant/tenantContext";
import { activeCampaignsFor } from "./campaigns";
import { screenChannel } from "./channels";

export const CAMPAIGNS_POLL_MS = 30_000;

export function useActiveCampaigns(orderType: string = "both", channel: string = "pos"): Campaign[] {
  const tenantId = useOptionalTenant()?.tenantId ?? "";
  const query = usePolledQuery<Campaign[]>(
    tenantId === "" ? "" : "campaigns:" + tenantId,
    () => menuService.getCampaigns(tenantId),
    { intervalMs: CAMPAIGNS_POLL_MS },
  );
  const campaigns = query.error ? undefined : query.data;
  return useMemo(
    () => activeCampaignsFor(campaigns ?? [], screenChannel(channel), orderType),
    [campaigns, channel, orderType],
  );
}
