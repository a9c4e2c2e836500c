// The restaurant's public website: its address and custom domain, embed codes,
// guest reviews, and the brand centre's brand, logo generation and QR codes.
import { deflateSync } from "node:zlib";
import { HttpFailure } from "../http.js";
import type { Json, JsonObject, StandinState } from "../state.js";
import { API, ok, type Route } from "./route.js";

/** Where a custom domain's CNAME points; a deployment names its own. */
export const DNS_TARGET = "sites.corvella.site";
const HOSTED_DOMAIN = "corvella.site";
const HOSTNAME = /^(?=.{4,253}$)(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z]{2,63}$/;
const THEME = /^[a-z0-9][a-z0-9-]{0,39}$/;
const HEX = /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/;
const TYPOGRAPHIES = ["sans", "serif", "display"];

interface SiteStore {
  subdomainUrl: string;
  theme: string;
  customDomain: string | null;
  customDomainStatus: "active" | "pending_dns" | null;
  reviews: JsonObject[];
  brand: JsonObject;
  logoQuota: { used: number; max: number };
  qrAssets: JsonObject[];
  /** Test switch: whether a verification finds the DNS record. */
  dnsReady: boolean;
}

function object(value: Json | undefined): JsonObject {
  return value && typeof value === "object" && !Array.isArray(value) ? value : {};
}

function list(value: Json | undefined): JsonObject[] {
  return Array.isArray(value) ? value.map((v) => ({ ...object(v) })) : [];
}

function slugOf(name: string, fallback: string): string {
  const slug = name.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "");
  return slug || fallback;
}

const stores = new WeakMap<StandinState, SiteStore>();

/** The demo restaurant starts from the fixture; any other tenant from a bare hosted site. */
function storeOf(state: StandinState): SiteStore {
  let store = stores.get(state);
  if (store) return store;
  const fixture = state.root === state ? state.website : {};
  const site = object(fixture.site);
  const quota = object(fixture.logoQuota);
  const name = String(state.settings.restaurantName ?? state.tenant.name);
  store = {
    subdomainUrl: typeof site.subdomainUrl === "string" ? site.subdomainUrl : "https://" + slugOf(name, state.tenant.id) + "." + HOSTED_DOMAIN,
    theme: typeof site.theme === "string" ? site.theme : "pizza-fastfood",
    customDomain: typeof site.customDomain === "string" ? site.customDomain : null,
    customDomainStatus: site.customDomainStatus === "active" || site.customDomainStatus === "pending_dns" ? site.customDomainStatus : null,
    reviews: list(fixture.reviews),
    brand: { ...object(fixture.brand) },
    logoQuota: { used: Number(quota.used ?? 0), max: Number(quota.max ?? 5) },
    qrAssets: list(fixture.qrAssets),
    dnsReady: true,
  };
  stores.set(state, store);
  return store;
}

function liveAddress(store: SiteStore): string {
  if (store.customDomain && store.customDomainStatus === "active") return "https://" + store.customDomain;
  return store.subdomainUrl;
}

function escapeAttribute(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
}

/** The site information; the embed pages are served by the stand-in itself so a preview loads. */
function siteInfo(state: StandinState, host: string): JsonObject {
  const store = storeOf(state);
  const site = object(state.settings.site);
  const base = "http://" + host + "/site-embed/";
  const tenant = encodeURIComponent(state.tenant.id);
  const menuUrl = base + "menu?tenant=" + tenant;
  const reservationUrl = base + "reservations?tenant=" + tenant;
  const frame = (url: string, height: Json | undefined) =>
    '<iframe src="' + escapeAttribute(url) + '" style="width:100%;border:0;height:' + escapeAttribute(typeof height === "string" && height ? height : "var(--cvl-embed-fixed-height, 800px)") + '" loading="lazy"></iframe>';
  return {
    customDomain: store.customDomain,
    customDomainStatus: store.customDomainStatus,
    subdomainUrl: store.subdomainUrl,
    mode: typeof site.mode === "string" ? site.mode : "hosted",
    embedEnabled: site.embedEnabled === true,
    existingWebsite: typeof site.existingWebsite === "string" ? site.existingWebsite : null,
    theme: store.theme,
    embed: {
      menuHtml: frame(menuUrl, site.embedFixedHeightMenu),
      reservationHtml: frame(reservationUrl, site.embedFixedHeightReservation),
      menuUrl,
    },
    dns: store.customDomain
      ? { type: "CNAME", name: store.customDomain, value: DNS_TARGET, notes: "Changes can take up to an hour to reach everyone." }
      : null,
  };
}

function brandOf(state: StandinState): JsonObject {
  const store = storeOf(state);
  const content = object(state.settings.siteContent);
  const logo = content.logoUrl || state.settings.logoUrl;
  return {
    name: String(state.settings.restaurantName ?? state.tenant.name),
    logoUrl: typeof logo === "string" && logo !== "" ? logo : null,
    siteUrl: liveAddress(store),
    tagline: typeof store.brand.tagline === "string" ? store.brand.tagline : String(content.tagline ?? ""),
    primaryColor: String(store.brand.primaryColor ?? ""),
    secondaryColor: String(store.brand.secondaryColor ?? ""),
    accentColor: String(store.brand.accentColor ?? ""),
    typography: TYPOGRAPHIES.includes(String(store.brand.typography)) ? String(store.brand.typography) : "sans",
  };
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Buffer): number {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Buffer): Buffer {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/** A generated logo: a disc in the brand's colour with a lighter ring, on transparency (RGBA PNG). */
export function generatedLogoPng(size: number, colour: string): Buffer {
  const hex = HEX.test(colour) && colour.length === 7 ? colour : "#065F46";
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  const rows: Buffer[] = [];
  const centre = (size - 1) / 2;
  for (let y = 0; y < size; y += 1) {
    const row = Buffer.alloc(1 + size * 4);
    for (let x = 0; x < size; x += 1) {
      const d = Math.hypot(x - centre, y - centre) / (size / 2);
      const at = 1 + x * 4;
      if (d > 0.96) continue;
      const ring = d > 0.62 && d < 0.74;
      row[at] = ring ? 255 : r;
      row[at + 1] = ring ? 255 : g;
      row[at + 2] = ring ? 255 : b;
      row[at + 3] = 255;
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;
  header[9] = 6;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

function embedPage(state: StandinState, kind: string): Buffer {
  const name = String(state.settings.restaurantName ?? state.tenant.name).replace(/</g, "&lt;");
  const body =
    kind === "menu"
      ? state.products
          .slice(0, 12)
          .map((p) => "<li>" + String(p.name ?? "").replace(/</g, "&lt;") + " <b>£" + Number(p.price ?? 0).toFixed(2) + "</b></li>")
          .join("")
      : "<li>Book a table online</li>";
  return Buffer.from(
    '<!doctype html><meta charset="utf-8"><title>' + name + "</title>" +
      '<body style="font-family:sans-serif;margin:16px"><h2>' + name + "</h2><ul>" + body + "</ul></body>",
  );
}

export const websiteRoutes: Route[] = [
  {
    method: "GET",
    access: "session",
    path: API + "/site",
    handle: ({ state, request }) => ok(siteInfo(state, request.headers.host ?? "127.0.0.1")),
  },
  {
    method: "PUT",
    access: "session",
    path: API + "/site/theme",
    handle: async ({ state, request, body }) => {
      const themeId = String((await body()).themeId ?? "").trim();
      if (!THEME.test(themeId)) throw new HttpFailure(400, "Unknown theme");
      storeOf(state).theme = themeId;
      return ok(siteInfo(state, request.headers.host ?? "127.0.0.1"));
    },
  },
  {
    method: "POST",
    access: "session",
    path: API + "/site/custom-domain",
    handle: async ({ state, request, body }) => {
      const hostname = String((await body()).hostname ?? "").trim().toLowerCase();
      if (!HOSTNAME.test(hostname)) throw new HttpFailure(400, "Enter a domain name such as www.example.co.uk");
      const store = storeOf(state);
      store.customDomain = hostname;
      store.customDomainStatus = "pending_dns";
      return ok(siteInfo(state, request.headers.host ?? "127.0.0.1"));
    },
  },
  {
    method: "POST",
    access: "session",
    path: API + "/site/verify-domain",
    handle: ({ state, request }) => {
      const store = storeOf(state);
      if (!store.customDomain) throw new HttpFailure(400, "No custom domain to verify");
      if (store.dnsReady) store.customDomainStatus = "active";
      return ok(siteInfo(state, request.headers.host ?? "127.0.0.1"));
    },
  },
  {
    method: "GET",
    access: "public",
    path: /^\/site-embed\/(menu|reservations)$/,
    handle: ({ state, params, url }) => {
      const tenant = state.stateOf(url.searchParams.get("tenant") ?? "");
      return { status: 200, raw: { type: "text/html; charset=utf-8", bytes: embedPage(tenant, params[0]) } };
    },
  },
  {
    method: "GET",
    access: "session",
    path: API + "/website-reviews",
    handle: ({ state }) => ok(storeOf(state).reviews),
  },
  {
    method: "POST",
    access: "session",
    path: /^\/api\/website-reviews\/([^/]+)\/(approve|reject)$/,
    handle: ({ state, params }) => {
      const review = storeOf(state).reviews.find((r) => r.id === params[0]);
      if (!review) throw new HttpFailure(404, "Review not found");
      review.status = params[1] === "approve" ? "approved" : "rejected";
      return ok(review);
    },
  },
  {
    method: "GET",
    access: "session",
    path: API + "/growth/brand",
    handle: ({ state }) => ok(brandOf(state)),
  },
  {
    method: "PUT",
    access: "session",
    path: API + "/growth/brand",
    handle: async ({ state, body }) => {
      const request = await body();
      const change: JsonObject = {};
      for (const key of ["primaryColor", "secondaryColor", "accentColor"]) {
        if (request[key] === undefined) continue;
        const value = String(request[key] ?? "").trim();
        if (value !== "" && !HEX.test(value)) throw new HttpFailure(400, key + " must be a hex colour such as #112233");
        change[key] = value;
      }
      if (request.typography !== undefined) {
        if (!TYPOGRAPHIES.includes(String(request.typography))) throw new HttpFailure(400, "typography must be sans, serif or display");
        change.typography = String(request.typography);
      }
      if (request.tagline !== undefined) change.tagline = String(request.tagline ?? "").slice(0, 200);
      const store = storeOf(state);
      store.brand = { ...store.brand, ...change };
      return ok(brandOf(state));
    },
  },
  {
    method: "GET",
    access: "session",
    path: API + "/growth/brand/logo",
    handle: ({ state }) => ok({ ...storeOf(state).logoQuota }),
  },
  {
    method: "POST",
    access: "session",
    path: API + "/growth/brand/logo",
    handle: ({ state }) => {
      const store = storeOf(state);
      if (store.logoQuota.used >= store.logoQuota.max) throw new HttpFailure(429, "Logo generation limit reached");
      store.logoQuota.used += 1;
      const png = generatedLogoPng(256, String(store.brand.primaryColor ?? ""));
      return ok({ ...store.logoQuota, imageDataUrl: "data:image/png;base64," + png.toString("base64") });
    },
  },
  {
    method: "GET",
    access: "session",
    path: API + "/growth/direct/qr",
    handle: ({ state }) => ok({ assets: storeOf(state).qrAssets }),
  },
  // Tests only: {ready: false} makes a domain verification find no DNS record yet.
  {
    method: "POST",
    access: "control",
    path: "/__standin/site-dns",
    handle: async ({ state, body }) => {
      const store = storeOf(state);
      store.dnsReady = (await body()).ready !== false;
      return ok({ ready: store.dnsReady });
    },
  },
];
