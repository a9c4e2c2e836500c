// @vitest-environment node
import { describe, expect, it } from "vitest";
import { encodeWithinTarget } from "../../../lib/imageCompression";
import { normaliseSiteInfo } from "../../../services/site";
import { LOGO_START_QUALITY, LOGO_TARGET_BYTES } from "./logoImage";
import {
  depositAmount,
  fitInBox,
  formFromSettings,
  isEmbedMode,
  liveSiteAddress,
  logoBoxFor,
  siteSettingsUpdate,
} from "./siteRules";

const hosted = normaliseSiteInfo({ mode: "hosted", subdomainUrl: "https://demo.corvella.site" });

describe("embed or hosted", () => {
  const filled = (site: Record<string, unknown>) => formFromSettings({ site });
  it.each([
    ["filled form, embedding on", filled({ embedEnabled: true }), hosted, {}, true],
    [
      "filled form, existing website given",
      filled({ existingWebsite: "https://mine.example" }),
      hosted,
      {},
      true,
    ],
    // The form decides once it is filled, even over a site the cloud still calls embedded.
    ["filled form, neither", filled({}), normaliseSiteInfo({ mode: "embed" }), {}, false],
    ["before the site, settings embedding on", null, null, { site: { embedEnabled: true } }, true],
    [
      "before the site, onboarding on an existing domain",
      null,
      null,
      { onboarding: { domainType: "existing" } },
      true,
    ],
    ["before the site, nothing", null, null, { site: { mode: "embed" } }, false],
    ["site in embed mode", null, normaliseSiteInfo({ mode: "embed" }), {}, true],
    ["site with embedding on", null, normaliseSiteInfo({ embed_enabled: true }), {}, true],
    [
      "site with an existing website",
      null,
      normaliseSiteInfo({ existingWebsite: "https://x.example" }),
      {},
      true,
    ],
    ["hosted site", null, hosted, { site: { embedEnabled: true } }, false],
  ])("%s", (_name, form, site, settings, embed) => {
    expect(isEmbedMode(form, site, settings)).toBe(embed);
  });
});

describe("live site address", () => {
  it.each([
    [
      "active domain, scheme and slash stripped",
      { customDomain: "https://x.com/", customDomainStatus: "active" },
      "https://x.com",
    ],
    [
      "active bare domain",
      { customDomain: "order.example.co.uk", customDomainStatus: "active" },
      "https://order.example.co.uk",
    ],
    [
      "pending domain keeps the subdomain",
      {
        customDomain: "x.com",
        customDomainStatus: "pending_dns",
        subdomainUrl: "https://demo.corvella.site",
      },
      "https://demo.corvella.site",
    ],
    ["no site address at all", {}, "https://t-1.corvella.site"],
  ])("%s", (_name, raw, address) => {
    expect(liveSiteAddress(normaliseSiteInfo(raw), "t-1", "corvella.site")).toBe(address);
  });
});

describe("deposit amount", () => {
  it.each([
    ["off keeps the stored amount", false, "25", 15, 15],
    ["off with nothing stored gives 10", false, "25", undefined, 10],
    ["on takes the typed amount", true, "12.5", 15, 12.5],
    ["on with a comma", true, "7,25", 15, 7.25],
    ["on with a negative amount gives 0", true, "-3", 15, 0],
    ["on with unreadable text keeps the stored amount", true, "ten", 15, 15],
  ])("%s", (_name, enabled, typed, stored, amount) => {
    expect(depositAmount(enabled, typed, stored)).toBe(amount);
  });
});

describe("the site form", () => {
  const stored = {
    restaurant_name: "Harbour",
    restaurantPhone: "0117",
    logoUrl: "data:image/png;base64,AAAA",
    tagline: "Top-level tagline",
    siteContent: {
      description: "Old description",
      trust_bar: ["Fresh", "Local"],
      heroTitle: "Hi",
      extra: "kept",
    },
    site: { mode: "hosted", customTheme: false, theme: "kept too" },
    reservationDepositAmount: 15,
    restaurantCoordinates: { lat: 51.4, lng: -2.6 },
  };

  it("reads twins and fallbacks, and a save overlays only what the form holds", () => {
    const form = formFromSettings(stored);
    expect([form.contact.restaurantName, form.content.heroDescription, form.content.trustBar]).toEqual([
      "Harbour",
      "Old description",
      "Fresh, Local",
    ]);
    expect([form.content.tagline, form.content.logoUrl, form.reservationDepositAmount]).toEqual([
      "Top-level tagline",
      "data:image/png;base64,AAAA",
      "15",
    ]);

    form.content.heroTitle = "  Pizza by the sea  ";
    form.embedFixedHeightMenu = " 900px ";
    form.existingWebsite = "   ";
    const update = siteSettingsUpdate(form, stored, null);
    const content = update.siteContent as Record<string, unknown>;
    expect([content.heroTitle, content.extra, content.trustBar]).toEqual([
      "Pizza by the sea",
      "kept",
      "Fresh, Local",
    ]);
    expect(update.site).toMatchObject({
      mode: "hosted",
      theme: "kept too",
      existingWebsite: null,
      embedFixedHeightMenu: "900px",
      embedFixedHeightReservation: null,
    });
    // No geocoding result: the stored position is written under both names.
    expect([update.restaurantCoordinates, update.restaurant_coordinates]).toEqual([
      stored.restaurantCoordinates,
      stored.restaurantCoordinates,
    ]);
    expect(update.reservationDepositAmount).toBe(15);
  });

  it.each([
    ["embedding on", true, { mode: "hosted" }, "embed"],
    ["embedding off keeps the stored mode", false, { mode: "embed" }, "embed"],
    ["embedding off with no stored mode", false, {}, "hosted"],
  ])("site mode: %s", (_name, embedEnabled, site, mode) => {
    const form = { ...formFromSettings({ site }), embedEnabled };
    expect((siteSettingsUpdate(form, { site }, { lat: 1, lng: 2 }).site as { mode: string }).mode).toBe(mode);
  });
});

describe("logo box", () => {
  it.each([
    ["japanese", { width: 90, height: 200 }],
    ["steakhouse", { width: 200, height: 200 }],
    ["unknown-theme", { width: 180, height: 80 }],
    ["constructor", { width: 180, height: 80 }],
  ])("%s", (theme, box) => {
    expect(logoBoxFor(theme)).toEqual(box);
  });

  it("fits a wide picture by its width and a tall one by its height, centred", () => {
    expect(fitInBox(400, 100, { width: 200, height: 72 })).toEqual({ x: 0, y: 11, width: 200, height: 50 });
    expect(fitInBox(50, 100, { width: 200, height: 72 })).toEqual({ x: 82, y: 0, width: 36, height: 72 });
  });

  it("compresses from 0.85 in tenths against the logo's 400 KB target", () => {
    const asked: number[] = [];
    encodeWithinTarget(
      (q) => {
        asked.push(q);
        return "data:image/jpeg;base64," + "A".repeat(q > 0.6 ? 600_000 : 100_000);
      },
      LOGO_TARGET_BYTES,
      LOGO_START_QUALITY,
    );
    expect(asked).toEqual([0.85, 0.75, 0.65, 0.55]);
  });
});
