// The support request: its checks, the contact body with its footer lines,
// and the direct e-mail.
export const SUPPORT_TOPICS = ["technical", "billing", "account", "feature", "other"] as const;
export type SupportTopic = (typeof SUPPORT_TOPICS)[number];

export interface SupportContext {
  staffName?: string;
  staffEmail?: string;
  staffRole?: string;
  restaurantName?: string;
  tenantId?: string;
  appVersion?: string;
  platform?: string;
}

/** The entered reply address, else the staff member's own; trimmed. */
export function replyAddress(entered: string, staffEmail?: string): string {
  return entered.trim() || (staffEmail ?? "").trim();
}

/** The refusal text key, or null when the request may go; `replyEmail` is the address after `replyAddress`. */
export function supportRefusal(message: string, replyEmail: string): string | null {
  if (message.trim() === "") return "support.messageRequired";
  if (!replyEmail.trim().includes("@")) return "support.emailInvalid";
  return null;
}

export function contactBody(topic: SupportTopic, message: string, replyEmail: string, c: SupportContext) {
  const footer = [
    "---",
    "Source: desktop-app",
    "App version: " + (c.appVersion || "unknown"),
    "Tenant ID: " + (c.tenantId || "-"),
    "Staff role: " + (c.staffRole || "-"),
    "Platform: " + (c.platform || "unknown"),
  ];
  return {
    name: c.staffName || "Staff",
    email: replyEmail.trim(),
    phone: "",
    ...(c.restaurantName ? { restaurantName: c.restaurantName } : {}),
    subject: "desktop-support:" + topic,
    message: message.trim() + "\n" + footer.join("\n"),
  };
}

export function supportMailto(address: string, c: SupportContext): string {
  const body = [
    "Restaurant: " + (c.restaurantName || "-"),
    "Staff: " + (c.staffName || "-") + " (" + (c.staffRole || "-") + ")",
    "Tenant: " + (c.tenantId || "-"),
    "App: Corvella Desktop " + (c.appVersion || "unknown"),
    "",
    "",
  ].join("\n");
  return (
    "mailto:" +
    encodeURIComponent(address) +
    "?subject=" +
    encodeURIComponent("[Corvella] Desktop support") +
    "&body=" +
    encodeURIComponent(body)
  );
}
