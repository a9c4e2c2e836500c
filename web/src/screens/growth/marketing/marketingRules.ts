// The campaigns panel's rules: the ready-made automations and audiences, the
// bodies it sends, the wizard's steps and the cloud's error codes.
import type {
  Audience,
  AutomationFields,
  CampaignFields,
  ChannelState,
  MarketingAutomation,
  Offer,
} from "../data/marketingApi";

export interface AutomationTemplate {
  id: string;
  trigger: string;
  triggerParams: Record<string, number>;
  delayHours: number;
}

export const AUTOMATION_TEMPLATES: AutomationTemplate[] = [
  {
    id: "winback30",
    trigger: "inactive_customer_winback",
    triggerParams: { inactiveDays: 30, lookbackDays: 14 },
    delayHours: 0,
  },
  { id: "firstOrder", trigger: "first_order_followup", triggerParams: { lookbackDays: 14 }, delayHours: 48 },
  { id: "vipThanks", trigger: "vip_reward", triggerParams: {}, delayHours: 0 },
  {
    id: "loyaltyMilestone",
    trigger: "loyalty_milestone",
    triggerParams: { milestonePoints: 500 },
    delayHours: 0,
  },
  { id: "birthday", trigger: "birthday", triggerParams: {}, delayHours: 0 },
];
export const TEMPLATE_AUDIENCE: Audience = { kind: "all" };

export const CAMPAIGN_AUDIENCES: { id: string; audience: Audience }[] = [
  { id: "atRisk", audience: { kind: "segment", activityStatuses: ["at_risk"] } },
  { id: "lost", audience: { kind: "segment", activityStatuses: ["lost"] } },
  { id: "vip", audience: { kind: "segment", valueSegments: ["vip"] } },
  { id: "marketplace", audience: { kind: "segment", channelFocus: "marketplace_heavy" } },
  { id: "everyone", audience: { kind: "all" } },
];

export const LIMITS = { name: 120, subject: 120, body: 2000, cta: 40 };

/** Empty unless everyone, chosen ids, or a segment with segments, statuses or a channel focus. */
export function audienceEmpty(audience: Audience): boolean {
  if (audience.kind === "all") return false;
  if (audience.kind === "selected") return audience.customerIds.length === 0;
  return !(
    (audience.valueSegments?.length ?? 0) > 0 ||
    (audience.activityStatuses?.length ?? 0) > 0 ||
    !!audience.channelFocus
  );
}

export function firstAvailableChannel(channels: ChannelState[]): string {
  return channels.find((c) => c.available)?.channel ?? "email";
}

export function channelAvailable(channels: ChannelState[], channel: string): boolean {
  return channels.some((c) => c.channel === channel && c.available);
}

const REASONS: Record<string, string> = {
  no_provider: "noProvider",
  tenant_smtp_not_configured: "noSmtp",
  unsubscribe_url_not_configured: "noUnsubscribe",
  no_birthday_data: "noBirthdays",
};

export function reasonKey(reason: string | null): string {
  return "marketing.reasons." + (REASONS[reason ?? ""] ?? "other");
}

export const ERROR_CODES = [
  "channel_unavailable",
  "offer_id_required",
  "offer_not_found",
  "audience_empty_segment",
  "copy_subject_required",
  "copy_body_required",
  "invalid_name",
  "invalid_schedule",
  "invalid_frequency_cap_messages",
  "invalid_frequency_cap_days",
  "invalid_inactive_days",
  "invalid_delay_hours",
  "invalid_milestone_points",
  "invalid_repeat_after_days",
  "trigger_unavailable",
] as const;

/** A known code's text, else "Could not save: " and the message. */
export function errorText(message: string): { key: string; values?: Record<string, string> } {
  const code = message.trim();
  return (ERROR_CODES as readonly string[]).includes(code)
    ? { key: "marketing.errors." + code }
    : { key: "marketing.errors.other", values: { message } };
}

export const offerKey = (o: { kind: string; id: string }) => o.kind + ":" + o.id;

export function offerOf(key: string): { offerKind: string; offerId: string | null } {
  const at = key.indexOf(":");
  return at < 0
    ? { offerKind: "none", offerId: null }
    : { offerKind: key.slice(0, at), offerId: key.slice(at + 1) };
}

// Automations.

export interface AutomationForm {
  name: string;
  channel: string;
  offer: string;
  triggerParams: Record<string, string>;
  delayHours: string;
  repeatAfterDays: string;
  subject: string;
  body: string;
  ctaLabel: string;
  enabled: boolean;
}

export function automationForm(
  existing: MarketingAutomation | null,
  template: AutomationTemplate | null,
  title: string,
  channels: ChannelState[],
  defaults: { subject: string; body: string; cta: string },
): AutomationForm {
  const params = existing?.triggerParams ?? template?.triggerParams ?? {};
  return {
    name: existing?.name || title,
    channel: existing?.channel || firstAvailableChannel(channels),
    offer: existing?.offerId ? existing.offerKind + ":" + existing.offerId : "",
    triggerParams: Object.fromEntries(Object.entries(params).map(([k, v]) => [k, String(v)])),
    delayHours: String(existing?.delayHours ?? template?.delayHours ?? 0),
    repeatAfterDays: existing?.repeatAfterDays != null ? String(existing.repeatAfterDays) : "",
    subject: existing?.subject || defaults.subject,
    body: existing?.body || defaults.body,
    ctaLabel: existing ? (existing.ctaLabel ?? "") : defaults.cta,
    enabled: existing?.enabled ?? true,
  };
}

const numberOr = (text: string, fallback: number) => {
  const n = Number(text.trim().replace(",", "."));
  return text.trim() === "" || !Number.isFinite(n) ? fallback : n;
};

export function automationBody(
  form: AutomationForm,
  triggerType: string,
  audience: Audience,
): AutomationFields {
  const cta = form.ctaLabel.trim();
  const repeat = form.repeatAfterDays.trim();
  return {
    triggerType,
    name: form.name.trim(),
    enabled: form.enabled,
    audience,
    triggerParams: Object.fromEntries(
      Object.entries(form.triggerParams).map(([k, v]) => [k, numberOr(v, 0)]),
    ),
    delayHours: triggerType === "first_order_followup" ? numberOr(form.delayHours, 0) : 0,
    channel: form.channel,
    ...offerOf(form.offer),
    subject: form.subject.trim(),
    body: form.body.trim(),
    ctaLabel: cta === "" ? null : cta,
    repeatAfterDays: repeat === "" ? null : numberOr(repeat, 0),
  };
}

/** "Turn on" / "Turn off": every field of the automation, `enabled` flipped. */
export function toggledAutomation(a: MarketingAutomation): AutomationFields {
  return {
    triggerType: a.triggerType,
    name: a.name,
    enabled: !a.enabled,
    audience: a.audience,
    triggerParams: a.triggerParams,
    delayHours: a.delayHours,
    channel: a.channel,
    offerKind: a.offerKind,
    offerId: a.offerId,
    subject: a.subject,
    body: a.body,
    ctaLabel: a.ctaLabel,
    repeatAfterDays: a.repeatAfterDays,
  };
}

// One-off campaigns.

export const WIZARD_STEPS = ["audience", "offer", "channel", "schedule", "message", "review"] as const;
export type WizardStep = (typeof WIZARD_STEPS)[number];

export interface CampaignDraft {
  name: string;
  audienceId: string;
  offer: string;
  channel: string;
  scheduled: boolean;
  /** A local date and time, "YYYY-MM-DDTHH:MM". */
  scheduledAt: string;
  subject: string;
  body: string;
  ctaLabel: string;
}

export function audienceOf(draft: CampaignDraft): Audience {
  return CAMPAIGN_AUDIENCES.find((a) => a.id === draft.audienceId)?.audience ?? { kind: "all" };
}

export function canGoNext(
  step: WizardStep,
  draft: CampaignDraft,
  channels: ChannelState[],
  offers: Offer[],
  now: Date,
): boolean {
  switch (step) {
    case "audience":
      return (
        draft.name.trim() !== "" &&
        CAMPAIGN_AUDIENCES.some((a) => a.id === draft.audienceId) &&
        !audienceEmpty(audienceOf(draft))
      );
    case "offer":
      return draft.offer === "" || offers.some((o) => o.active && offerKey(o) === draft.offer);
    case "channel":
      return channelAvailable(channels, draft.channel);
    case "schedule": {
      if (!draft.scheduled) return true;
      const at = new Date(draft.scheduledAt);
      return !Number.isNaN(at.getTime()) && at.getTime() > now.getTime();
    }
    case "message":
      return draft.subject.trim() !== "" && draft.body.trim() !== "";
    case "review":
      return true;
  }
}

export function campaignBody(draft: CampaignDraft): CampaignFields {
  const cta = draft.ctaLabel.trim();
  return {
    name: draft.name.trim(),
    audience: audienceOf(draft),
    channel: draft.channel,
    ...offerOf(draft.offer),
    subject: draft.subject.trim(),
    body: draft.body.trim(),
    ctaLabel: cta === "" ? null : cta,
    scheduledAt: draft.scheduled ? new Date(draft.scheduledAt).toISOString() : null,
  };
}

/** "Launch campaign": create it, then launch the new one. */
export async function launchNew(
  create: () => Promise<{ id: string }>,
  launch: (id: string) => Promise<unknown>,
): Promise<void> {
  const campaign = await create();
  await launch(campaign.id);
}

export const canLaunch = (status: string) => status === "draft";
export const canCancel = (status: string) =>
  status === "draft" || status === "scheduled" || status === "queued";
