// The website editor's rules: the form read from the restaurant settings,
// embed or hosted, the live address, the logo box of each theme and the
// settings update a save sends.
import { amountOr } from "../../../lib/inputRules";
import type { SiteInfo, ReviewStatus } from "../../../services/site";

type Raw = Record<string, unknown>;

export const SITE_CONTENT_KEYS = [
  "tagline",
  "logoUrl",
  "heroDescription",
  "heroEyebrow",
  "heroTitle",
  "heroSubtitle",
  "trustBar",
  "deal1Title",
  "deal1Desc",
  "deal1Price",
  "deal2Title",
  "deal2Desc",
  "deal2Price",
  "deal3Title",
  "deal3Desc",
  "deal3Price",
  "deliveryZoneTitle",
  "deliveryZoneSubtitle",
  "deliveryZoneBullets",
  "seoTitle",
  "seoDescription",
  "seoKeywords",
] as const;
export type SiteContentKey = (typeof SITE_CONTENT_KEYS)[number];

export const CONTACT_KEYS = [
  "restaurantName",
  "restaurantPhone",
  "restaurantEmail",
  "restaurantAddress",
  "restaurantPostcode",
] as const;
export type ContactKey = (typeof CONTACT_KEYS)[number];

export const DEFAULT_DEPOSIT_AMOUNT = 10;

export interface SiteEditorForm {
  contact: Record<ContactKey, string>;
  content: Record<SiteContentKey, string>;
  existingWebsite: string;
  embedEnabled: boolean;
  /** CSS lengths such as 800px. */
  embedFixedHeightMenu: string;
  embedFixedHeightReservation: string;
  mode: string;
  /** Read only: the cloud's people edit a custom site's layout. */
  customTheme: boolean;
  reservationDepositEnabled: boolean;
  /** As typed. */
  reservationDepositAmount: string;
  websiteReviewsEnabled: boolean;
  googleReviewsEnabled: boolean;
  googlePlaceUrl: string;
}

export interface LogoBox {
  width: number;
  height: number;
}

export const THEME_LOGO_SIZES: Record<string, LogoBox> = {
  "pizza-fastfood": { width: 200, height: 72 },
  italian: { width: 180, height: 90 },
  indian: { width: 160, height: 160 },
  "asian-fusion": { width: 200, height: 80 },
  turkish: { width: 200, height: 80 },
  seafood: { width: 200, height: 90 },
  steakhouse: { width: 200, height: 200 },
  "cafe-brunch": { width: 160, height: 72 },
  "french-bistro": { width: 180, height: 180 },
  mexican: { width: 200, height: 80 },
  japanese: { width: 90, height: 200 },
  healthy: { width: 160, height: 160 },
};
export const DEFAULT_LOGO_BOX: LogoBox = { width: 180, height: 80 };

export function logoBoxFor(theme: string | null | undefined): LogoBox {
  return (
    (theme && Object.prototype.hasOwnProperty.call(THEME_LOGO_SIZES, theme)
      ? THEME_LOGO_SIZES[theme]
      : null) ?? DEFAULT_LOGO_BOX
  );
}

/** The picture scaled to fit the box and centred in it. */
export function fitInBox(
  width: number,
  height: number,
  box: LogoBox,
): { x: number; y: number; width: number; height: number } {
  if (width <= 0 || height <= 0) return { x: 0, y: 0, width: 0, height: 0 };
  const scale = Math.min(box.width / width, box.height / height);
  const w = width * scale;
  const h = height * scale;
  return { x: (box.width - w) / 2, y: (box.height - h) / 2, width: w, height: h };
}

function record(value: unknown): Raw {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as Raw) : {};
}

function snake(key: string): string {
  return key.replace(/[A-Z]/g, (c) => "_" + c.toLowerCase());
}

function either(source: Raw, key: string): unknown {
  return source[key] !== undefined && source[key] !== null ? source[key] : source[snake(key)];
}

/** A stored text; lists (a trust bar or bullets kept as an array) are joined as the form edits them. */
function textOf(value: unknown, separator = ", "): string {
  if (typeof value === "string") return value;
  if (typeof value === "number") return String(value);
  if (Array.isArray(value)) return value.map((v) => textOf(v)).join(separator);
  return "";
}

function separatorFor(key: SiteContentKey): string {
  return key === "deliveryZoneBullets" ? "\n" : ", ";
}

export function siteOfSettings(settings: Raw): Raw {
  return record(settings.site);
}

/** The form as the stored settings give it. */
export function formFromSettings(settings: Raw): SiteEditorForm {
  const content = record(either(settings, "siteContent"));
  const site = siteOfSettings(settings);
  const contact = {} as Record<ContactKey, string>;
  for (const key of CONTACT_KEYS) contact[key] = textOf(either(settings, key));
  const texts = {} as Record<SiteContentKey, string>;
  for (const key of SITE_CONTENT_KEYS) texts[key] = textOf(either(content, key), separatorFor(key));
  if (texts.heroDescription === "") texts.heroDescription = textOf(content.description);
  if (texts.tagline === "") texts.tagline = textOf(either(settings, "tagline"));
  if (texts.logoUrl === "") texts.logoUrl = textOf(either(settings, "logoUrl"));
  const amount = Number(either(settings, "reservationDepositAmount"));
  return {
    contact,
    content: texts,
    existingWebsite: textOf(either(site, "existingWebsite")),
    embedEnabled: either(site, "embedEnabled") === true,
    embedFixedHeightMenu: textOf(either(site, "embedFixedHeightMenu")),
    embedFixedHeightReservation: textOf(either(site, "embedFixedHeightReservation")),
    mode: textOf(site.mode),
    customTheme: either(site, "customTheme") === true,
    reservationDepositEnabled: either(settings, "reservationDepositEnabled") === true,
    reservationDepositAmount: String(Number.isFinite(amount) ? amount : DEFAULT_DEPOSIT_AMOUNT),
    websiteReviewsEnabled: either(settings, "websiteReviewsEnabled") === true,
    googleReviewsEnabled: either(settings, "googleReviewsEnabled") === true,
    googlePlaceUrl: textOf(either(settings, "googlePlaceUrl")),
  };
}

/**
 * Embed mode shows only the embed section. The filled form decides; before
 * it, the site information; before that, the stored settings.
 */
export function isEmbedMode(form: SiteEditorForm | null, site: SiteInfo | null, settings: Raw): boolean {
  if (form) return form.embedEnabled || form.existingWebsite.trim() !== "";
  if (!site) {
    const stored = siteOfSettings(settings);
    return (
      either(stored, "embedEnabled") === true ||
      either(record(settings.onboarding), "domainType") === "existing"
    );
  }
  return site.mode === "embed" || site.embedEnabled || (site.existingWebsite ?? "").trim() !== "";
}

function withoutScheme(host: string): string {
  return host
    .trim()
    .replace(/^[a-z][a-z0-9+.-]*:\/\//i, "")
    .replace(/\/+$/, "");
}

/** Where the public site is live now: an active custom domain, the subdomain URL, else the hosted domain. */
export function liveSiteAddress(site: SiteInfo | null, slug: string, hostedDomain: string): string {
  if (site?.customDomain && site.customDomainStatus === "active")
    return "https://" + withoutScheme(site.customDomain);
  if (site?.subdomainUrl) return site.subdomainUrl.trim().replace(/\/+$/, "");
  return "https://" + slug + "." + hostedDomain;
}

/** The deposit a save stores: while it is on, the typed amount (not below 0); otherwise what is stored. */
export function depositAmount(enabled: boolean, typed: string, stored: unknown): number {
  const kept = Number(stored);
  const storedAmount =
    stored !== null && stored !== undefined && Number.isFinite(kept) ? kept : DEFAULT_DEPOSIT_AMOUNT;
  if (!enabled) return storedAmount;
  // Read as the deposit field reads it; empty or unreadable text keeps what
  // is stored rather than sending nothing as the amount.
  return Math.max(0, amountOr(typed, storedAmount));
}

function trimmedOrNull(value: string): string | null {
  const trimmed = value.trim();
  return trimmed === "" ? null : trimmed;
}

export interface Coordinates {
  lat: number;
  lng: number;
}

/** The address the geocoder is asked for: the address and the postcode, when there is one. */
export function geocodeQuery(form: SiteEditorForm): string {
  const address = form.contact.restaurantAddress.trim();
  const postcode = form.contact.restaurantPostcode.trim();
  return postcode === "" ? address : address + ", " + postcode;
}

/** The settings update of a save, over the stored record. */
export function siteSettingsUpdate(form: SiteEditorForm, stored: Raw, coordinates: Coordinates | null): Raw {
  const update: Raw = {};
  for (const key of CONTACT_KEYS) update[key] = form.contact[key].trim();
  const where =
    coordinates ??
    (either(stored, "restaurantCoordinates") as Coordinates | undefined) ??
    (stored.restaurant_coordinates as Coordinates | undefined) ??
    null;
  if (where) {
    update.restaurantCoordinates = where;
    update.restaurant_coordinates = where;
  }
  const content: Raw = { ...record(stored.siteContent) };
  for (const key of SITE_CONTENT_KEYS) content[key] = form.content[key].trim();
  update.siteContent = content;
  const site = siteOfSettings(stored);
  const storedMode = typeof site.mode === "string" && site.mode !== "" ? site.mode : null;
  update.site = {
    ...site,
    existingWebsite: trimmedOrNull(form.existingWebsite),
    embedEnabled: form.embedEnabled,
    embedFixedHeightMenu: trimmedOrNull(form.embedFixedHeightMenu),
    embedFixedHeightReservation: trimmedOrNull(form.embedFixedHeightReservation),
    mode: form.embedEnabled ? "embed" : (storedMode ?? "hosted"),
  };
  update.websiteReviewsEnabled = form.websiteReviewsEnabled;
  update.googleReviewsEnabled = form.googleReviewsEnabled;
  update.googlePlaceUrl = trimmedOrNull(form.googlePlaceUrl);
  update.reservationDepositEnabled = form.reservationDepositEnabled;
  update.reservationDepositAmount = depositAmount(
    form.reservationDepositEnabled,
    form.reservationDepositAmount,
    either(stored, "reservationDepositAmount"),
  );
  return update;
}

export const REVIEW_STATUS_KEYS: Record<ReviewStatus, string> = {
  pending: "website.reviews.status.pending",
  approved: "website.reviews.status.approved",
  rejected: "website.reviews.status.rejected",
};

/** The homepage products offered: the first 50 of the menu. */
export const HOMEPAGE_PRODUCT_LIMIT = 50;
