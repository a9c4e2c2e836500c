// The restaurant's public website as the cloud describes it, read leniently
// (camelCase or snake_case, missing parts as null).

export type CustomDomainStatus = "active" | "pending_dns" | null;

export interface SiteEmbedCodes {
  menuHtml: string | null;
  reservationHtml: string | null;
  menuUrl: string | null;
}

export interface SiteDnsRecord {
  type: string;
  name: string;
  value: string;
  notes: string | null;
}

export interface SiteInfo {
  customDomain: string | null;
  customDomainStatus: CustomDomainStatus;
  subdomainUrl: string | null;
  /** "embed", or the hosted form ("hosted" or none). */
  mode: string | null;
  embedEnabled: boolean;
  existingWebsite: string | null;
  theme: string | null;
  embed: SiteEmbedCodes | null;
  dns: SiteDnsRecord | null;
}

type Raw = Record<string, unknown>;

function record(value: unknown): Raw | null {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as Raw) : null;
}

function snake(key: string): string {
  return key.replace(/[A-Z]/g, (c) => "_" + c.toLowerCase());
}

/** The field under its camelCase name, else its snake_case twin. */
export function field(source: Raw | null | undefined, key: string): unknown {
  if (!source) return undefined;
  const value = source[key];
  return value !== undefined ? value : source[snake(key)];
}

function text(source: Raw | null, key: string): string | null {
  const value = field(source, key);
  if (typeof value === "string") return value.trim() === "" ? null : value;
  return typeof value === "number" ? String(value) : null;
}

function domainStatus(value: unknown): CustomDomainStatus {
  return value === "active" || value === "pending_dns" ? value : null;
}

export function normaliseSiteInfo(raw: unknown): SiteInfo {
  const source = record(raw);
  const embed = record(field(source, "embed"));
  const dns = record(field(source, "dns"));
  return {
    customDomain: text(source, "customDomain"),
    customDomainStatus: domainStatus(field(source, "customDomainStatus")),
    subdomainUrl: text(source, "subdomainUrl"),
    mode: text(source, "mode"),
    embedEnabled: field(source, "embedEnabled") === true,
    existingWebsite: text(source, "existingWebsite"),
    theme: text(source, "theme"),
    embed: embed
      ? {
          menuHtml: text(embed, "menuHtml"),
          reservationHtml: text(embed, "reservationHtml"),
          menuUrl: text(embed, "menuUrl"),
        }
      : null,
    dns:
      dns && text(dns, "type") && text(dns, "value")
        ? {
            type: text(dns, "type") ?? "",
            name: text(dns, "name") ?? "@",
            value: text(dns, "value") ?? "",
            notes: text(dns, "notes"),
          }
        : null,
  };
}

export type ReviewStatus = "pending" | "approved" | "rejected";

export interface WebsiteReview {
  id: string;
  authorName: string;
  /** Of 5. */
  rating: number;
  status: ReviewStatus;
  body: string;
}

function reviewStatus(value: unknown): ReviewStatus {
  return value === "approved" || value === "rejected" ? value : "pending";
}

export function normaliseReview(raw: unknown): WebsiteReview | null {
  const source = record(raw);
  const id = field(source, "id");
  if (id === undefined || id === null || id === "") return null;
  const rating = Number(field(source, "rating"));
  return {
    id: String(id),
    authorName: text(source, "authorName") ?? "",
    rating: Number.isFinite(rating) ? rating : 0,
    status: reviewStatus(field(source, "status")),
    body: text(source, "body") ?? "",
  };
}

/** A list answer, bare or under `reviews` or `data`. */
export function normaliseReviews(raw: unknown): WebsiteReview[] {
  const source = record(raw);
  const list = Array.isArray(raw) ? raw : (source?.reviews ?? source?.data);
  if (!Array.isArray(list)) return [];
  return list.map(normaliseReview).filter((r): r is WebsiteReview => r !== null);
}
