// Which sales channels a campaign belongs to, and which channel a screen is.

export type SalesChannel = "all" | "website" | "pos" | "kiosk" | "staff";

const ORDER_TYPE_CHANNELS: Record<string, readonly string[]> = {
  online: ["website"],
  dine_in: ["pos", "staff", "kiosk"],
  takeaway: ["website", "pos", "kiosk", "staff"],
  delivery: ["website", "pos"],
};

function normaliseChannel(value: unknown): string {
  return String(value ?? "")
    .trim()
    .toLowerCase()
    .replace(/-/g, "_");
}

/** The campaign's own channel list, else the channels of its order type. */
export function campaignChannels(campaign: {
  channels?: readonly unknown[] | null;
  orderType?: unknown;
}): string[] {
  const own = (campaign.channels ?? []).map(normaliseChannel).filter((c) => c !== "");
  if (own.length > 0) return own;
  const orderType = normaliseChannel(campaign.orderType) || "all";
  return [...(ORDER_TYPE_CHANNELS[orderType] ?? ["all"])];
}

const SCREEN_ALIASES: Record<string, string> = {
  online: "website",
  "qr-menu": "website",
  qr_menu: "website",
  mobile: "staff",
  "mobile-order": "staff",
  mobile_order: "staff",
  tables: "pos",
};

/** The channel a screen sells on; "pos" when none is given. */
export function screenChannel(raw: unknown): string {
  const channel = String(raw ?? "")
    .trim()
    .toLowerCase();
  if (channel === "") return "pos";
  return SCREEN_ALIASES[channel] ?? channel;
}

/** The channels the campaign editor offers, with their dictionary keys. */
export const CAMPAIGN_EDITOR_CHANNELS: readonly { id: SalesChannel; label: string }[] = [
  { id: "all", label: "pricing.channels.all" },
  { id: "website", label: "pricing.channels.website" },
  { id: "pos", label: "pricing.channels.pos" },
  { id: "kiosk", label: "pricing.channels.kiosk" },
  { id: "staff", label: "pricing.channels.staff" },
];

/** A channel list as the editor shows it: "All channels", else "Pos, Kiosk". */
export function formatChannelList(channels: readonly string[], allChannelsText: string): string {
  if (channels.length === 0 || channels.includes("all")) return allChannelsText;
  return channels.map((c) => c.charAt(0).toUpperCase() + c.slice(1)).join(", ");
}
