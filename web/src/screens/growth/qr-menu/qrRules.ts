// The table QR codes' rules: the restaurant's site address, each table's menu
// link, the QR image address and the codes rebuilt from the tables.
import type { SiteInfo } from "../../../services/site";

export interface TableQrCode {
  id: string;
  table_number: number;
  menu_url: string;
  qr_code_url: string;
  is_active: boolean;
  created_at: string;
}

export const QR_IMAGE_SIZE = "280x280";

export const codesKey = (tenantId: string) => "qr_codes_" + tenantId;

/** Addresses on this machine do not reach a guest's phone. */
export function isLocalAddress(address: string): boolean {
  return /localhost|127\.0\.0\.1/i.test(address);
}

const stripSlashes = (text: string) => text.trim().replace(/\/+$/, "");
const textOf = (v: unknown) => (typeof v === "string" ? v.trim() : "");

/** The first usable address the settings mirror holds, else "". */
export function mirrorAddress(settings: Record<string, unknown> | null): string {
  const s = settings ?? {};
  const site = (s.site && typeof s.site === "object" ? s.site : {}) as Record<string, unknown>;
  const https = (v: unknown) => (textOf(v) === "" ? "" : "https://" + textOf(v));
  const candidates = [
    textOf(s.websiteUrl),
    textOf(s.restaurantWebsiteUrl),
    https(s.domain),
    https(site.customDomain),
    textOf(site.subdomainUrl),
  ];
  for (const c of candidates) if (c !== "" && !isLocalAddress(c)) return stripSlashes(c);
  return "";
}

export function hostedAddress(subdomain: string, hostedDomain: string): string {
  return "https://" + subdomain + "." + hostedDomain;
}

/** The address the site information gives, else the first one found. */
export function siteInfoAddress(
  info: SiteInfo,
  tenantSubdomain: string,
  hostedDomain: string,
  first: string,
): string {
  const custom = (info.customDomain ?? "").replace(/^[a-z]+:\/\//i, "").replace(/\/+$/, "");
  if (custom !== "" && info.customDomainStatus === "active") return "https://" + custom;
  const sub = textOf(info.subdomainUrl);
  if (sub !== "" && !isLocalAddress(sub)) return stripSlashes(sub);
  if (tenantSubdomain !== "") return hostedAddress(tenantSubdomain, hostedDomain);
  return first;
}

function parse(address: string): URL | null {
  const withScheme = /^[a-z][a-z0-9+.-]*:\/\//i.test(address) ? address : "https://" + address;
  try {
    return new URL(withScheme);
  } catch {
    return null;
  }
}

/** The menu of one table on the restaurant's site. */
export function menuLink(address: string, table: number, tenantId: string): string {
  const url = parse(address);
  if (!url) {
    const joiner = address.includes("?") ? "&" : "?";
    return address + "/menu" + joiner + "table=" + table + "&tenant=" + encodeURIComponent(tenantId);
  }
  if (url.pathname === "/") url.pathname = "/menu";
  else if (!url.pathname.replace(/\/+$/, "").endsWith("/menu"))
    url.pathname = url.pathname.replace(/\/+$/, "") + "/menu";
  url.searchParams.set("table", String(table));
  url.searchParams.set("tenant", tenantId);
  url.searchParams.set("restaurant", tenantId);
  return url.toString();
}

/** The customer-app link: the menu with an install hint. */
export function appLink(address: string, tenantId: string): string {
  const url = parse(address);
  const query =
    "install=1&tenant=" + encodeURIComponent(tenantId) + "&restaurant=" + encodeURIComponent(tenantId);
  if (!url) return address + "/menu?" + query;
  url.pathname = "/menu";
  url.search = "?" + query;
  return url.toString();
}

export function qrImageUrl(service: string, link: string): string {
  return (
    service.replace(/\/+$/, "") +
    "/v1/create-qr-code/?size=" +
    QR_IMAGE_SIZE +
    "&data=" +
    encodeURIComponent(link)
  );
}

/** Table numbers above 0, once each, ascending; a number may be given as text. */
export function tableNumbers(tables: unknown[]): number[] {
  const numbers = new Set<number>();
  for (const t of tables) {
    const r = (t && typeof t === "object" ? t : {}) as Record<string, unknown>;
    const raw = [r.table_number, r.tableNumber, r.number, r.name].find((v) => v !== undefined && v !== null);
    const n =
      typeof raw === "number" ? raw : typeof raw === "string" && raw.trim() !== "" ? Number(raw) : NaN;
    if (Number.isFinite(n) && n > 0) numbers.add(n);
  }
  return [...numbers].sort((a, b) => a - b);
}

export function codeFor(
  table: number,
  address: string,
  tenantId: string,
  qrService: string,
  createdAt: string,
): TableQrCode {
  const link = menuLink(address, table, tenantId);
  return {
    id: "qr_" + tenantId + "_" + table,
    table_number: table,
    menu_url: link,
    qr_code_url: qrImageUrl(qrService, link),
    is_active: true,
    created_at: createdAt,
  };
}

/** One code per table; without tables the stored codes, with the current address. */
export function rebuildCodes(
  numbers: number[] | null,
  stored: TableQrCode[],
  address: string,
  tenantId: string,
  qrService: string,
  now: string,
): TableQrCode[] {
  const since = new Map(stored.map((c) => [c.table_number, c.created_at]));
  const tables = numbers && numbers.length > 0 ? numbers : stored.map((c) => c.table_number);
  return tables.map((n) => codeFor(n, address, tenantId, qrService, since.get(n) ?? now));
}

export function readStoredCodes(tenantId: string): TableQrCode[] {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(codesKey(tenantId)) ?? "[]");
    return Array.isArray(value)
      ? value.filter((c): c is TableQrCode => !!c && typeof c === "object" && Number.isFinite(c.table_number))
      : [];
  } catch {
    return [];
  }
}

export function saveStoredCodes(tenantId: string, codes: TableQrCode[]): void {
  try {
    localStorage.setItem(codesKey(tenantId), JSON.stringify(codes));
  } catch {
    // A full storage keeps the last list; the codes are rebuilt from the tables anyway.
  }
}

/** The address typed into "Update QR links", or the dictionary key of why it is refused. */
export function typedAddress(text: string): { address: string } | { problem: string } {
  const address = stripSlashes(text);
  if (address === "") return { problem: "qrMenu.addressEmpty" };
  if (isLocalAddress(address)) return { problem: "qrMenu.localRefused" };
  return { address };
}

export function appQrFileName(restaurant: string): string {
  return restaurant.toLowerCase().replace(/\s+/g, "-") + "-app-qr.png";
}
