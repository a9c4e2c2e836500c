// The brand centre's records as the growth service sends them, read leniently
// (camelCase or snake_case, missing parts as empty).

export type Typography = "sans" | "serif" | "display";
export const TYPOGRAPHIES: readonly Typography[] = ["sans", "serif", "display"];

export interface BrandProfile {
  name: string;
  logoUrl: string | null;
  siteUrl: string | null;
  tagline: string;
  /** Hex colour text such as #112233, or "" when unset. */
  primaryColor: string;
  secondaryColor: string;
  accentColor: string;
  typography: Typography;
}

/** What "Save brand" sends. */
export type BrandChange = Pick<
  BrandProfile,
  "tagline" | "primaryColor" | "secondaryColor" | "accentColor" | "typography"
>;

export interface LogoQuota {
  used: number;
  max: number;
}

export interface GeneratedLogo extends LogoQuota {
  imageDataUrl: string | null;
}

export interface QrAsset {
  id: string;
  label: string;
  /** The address the code opens. */
  qrUrl: string;
  active: boolean;
}

export const DEFAULT_LOGO_MAX = 5;

type Raw = Record<string, unknown>;

function record(value: unknown): Raw {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as Raw) : {};
}

function pick(source: Raw, ...keys: string[]): unknown {
  for (const key of keys) if (source[key] !== undefined && source[key] !== null) return source[key];
  return undefined;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : typeof value === "number" ? String(value) : "";
}

function count(value: unknown, fallback: number): number {
  const n = Number(value);
  return value !== null && value !== undefined && value !== "" && Number.isFinite(n) ? n : fallback;
}

export function normaliseBrand(raw: unknown): BrandProfile {
  const b = record(raw);
  const typography = text(pick(b, "typography"));
  return {
    name: text(pick(b, "name")),
    logoUrl: text(pick(b, "logoUrl", "logo_url")) || null,
    siteUrl: text(pick(b, "siteUrl", "site_url")) || null,
    tagline: text(pick(b, "tagline")),
    primaryColor: text(pick(b, "primaryColor", "primary_color")),
    secondaryColor: text(pick(b, "secondaryColor", "secondary_color")),
    accentColor: text(pick(b, "accentColor", "accent_color")),
    typography: (TYPOGRAPHIES as readonly string[]).includes(typography)
      ? (typography as Typography)
      : "sans",
  };
}

export function normaliseLogoQuota(raw: unknown): LogoQuota {
  const q = record(raw);
  return { used: count(q.used, 0), max: count(q.max, DEFAULT_LOGO_MAX) };
}

export function normaliseGeneratedLogo(raw: unknown): GeneratedLogo {
  const g = record(raw);
  const image = text(pick(g, "imageDataUrl", "image_data_url"));
  return { ...normaliseLogoQuota(raw), imageDataUrl: image.startsWith("data:image/") ? image : null };
}

/** Only active codes that have an address to open. */
export function activeQrAssets(raw: unknown): QrAsset[] {
  const source = record(raw);
  const list = Array.isArray(raw) ? raw : pick(source, "assets", "qrCodes", "data");
  if (!Array.isArray(list)) return [];
  const result: QrAsset[] = [];
  for (const entry of list) {
    const a = record(entry);
    const qrUrl = text(pick(a, "qrUrl", "qr_url", "url")).trim();
    const status = text(a.status);
    const active = pick(a, "isActive", "is_active", "active") === true || status === "active";
    if (!active || qrUrl === "") continue;
    const id = text(pick(a, "id")) || qrUrl;
    result.push({ id, label: text(pick(a, "label", "name")) || qrUrl, qrUrl, active });
  }
  return result;
}
