// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  EMPTY_PROMOTION,
  invitationBody,
  promotionBody,
  redeemBody,
  rewardBody,
  ruleBody,
  ruleProblem,
  type PromotionForm,
} from "./guestsRules";

describe("ruleBody", () => {
  it.each([
    [
      "numbers kept",
      { pointsPerCurrency: "2", redeemRate: "0.05", vipThresholdPoints: "500", minSpend: "10" },
      { pointsPerCurrency: 2, redeemRate: 0.05, vipThresholdPoints: 500, minSpend: 10 },
    ],
    [
      "no numbers take the defaults",
      { pointsPerCurrency: "abc", redeemRate: "", vipThresholdPoints: "1e", minSpend: "x" },
      { pointsPerCurrency: 1, redeemRate: 0.01, vipThresholdPoints: 1000, minSpend: null },
    ],
    [
      "minSpend 0 is null",
      { pointsPerCurrency: "1", redeemRate: "0.01", vipThresholdPoints: "1000", minSpend: "0" },
      { minSpend: null },
    ],
    [
      "negative minSpend is null",
      { pointsPerCurrency: "1", redeemRate: "0.01", vipThresholdPoints: "1000", minSpend: "-5" },
      { minSpend: null },
    ],
  ])("%s", (_name, form, expected) => {
    const body = ruleBody(form);
    expect(body).toMatchObject({ ...expected, active: true });
  });
});

describe("ruleProblem", () => {
  const form = { pointsPerCurrency: "1", redeemRate: "0,05", vipThresholdPoints: "1000", minSpend: "" };
  it.each([
    ["a decimal comma reads", form, null],
    ["a rate in words is refused", { ...form, redeemRate: "five" }, "validation.notANumber"],
    ["a grouped threshold is refused", { ...form, vipThresholdPoints: "1.000,5" }, "validation.notANumber"],
  ])("%s", (_name, typed, key) => {
    expect(ruleProblem(typed)?.key ?? null).toBe(key);
  });

  it("sends a comma rate as the rate typed", () => {
    expect(ruleBody(form)).toMatchObject({ redeemRate: 0.05 });
  });
});

describe("rewardBody", () => {
  it.each([
    ["empty title refused", { title: "  ", description: "", pointsCost: "100" }, null],
    [
      "trimmed, cost at least 1",
      { title: " Cake ", description: " sweet ", pointsCost: "0" },
      { title: "Cake", description: "sweet", pointsCost: 1, active: true },
    ],
    [
      "cost not a number takes 100",
      { id: "rw-1", title: "Tea", description: "", pointsCost: "lots" },
      { id: "rw-1", title: "Tea", description: "", pointsCost: 100, active: true },
    ],
  ])("%s", (_name, form, expected) => {
    expect(rewardBody(form)).toEqual(expected);
  });
});

it.each([
  ["12", 12],
  ["twelve", 0],
  ["", 0],
])("redeeming %j sends %d points with the phone trimmed", (points, expected) => {
  expect(redeemBody(" 07700 900123 ", points)).toEqual({
    customerPhone: "07700 900123",
    pointsToUse: expected,
  });
});

describe("promotionBody", () => {
  const form = (over: Partial<PromotionForm>): PromotionForm => ({
    ...EMPTY_PROMOTION,
    title: "Half-price Monday",
    ...over,
  });

  it("a new draft leaves empty fields out and sends the audiences as a list", () => {
    expect(promotionBody(form({ audiences: " verified_visitors , ,gourmet " }), false)).toEqual({
      title: "Half-price Monday",
      promoType: "restaurant_promotion",
      status: "draft",
      startsAt: null,
      endsAt: null,
      corvellaPointsMultiplier: null,
      eligibility: { audiences: ["verified_visitors", "gourmet"] },
    });
  });

  it("publishing an edited multiplier promotion sends every field", () => {
    const body = promotionBody(
      form({
        id: "promo-1",
        status: "paused",
        description: "All pizzas",
        promoType: "corvellapoints_multiplier",
        multiplier: "3",
        startsAt: "2026-03-01T12:00",
        ctaLabel: "Order",
        ctaUrl: "https://example.test/order",
        terms: "Dine in only",
        allowFavorited: true,
      }),
      true,
    );
    expect(body).toMatchObject({
      id: "promo-1",
      description: "All pizzas",
      status: "published",
      corvellaPointsMultiplier: 3,
      ctaLabel: "Order",
      ctaUrl: "https://example.test/order",
      terms: "Dine in only",
      eligibility: { audiences: ["verified_visitors"], allowFavorited: true },
    });
    expect(body.startsAt).toBe(new Date("2026-03-01T12:00").toISOString());
    expect(body.endsAt).toBeNull();
  });

  it.each([
    ["multiplier type without a number takes 2", "corvellapoints_multiplier", "x", 2],
    ["other types send null", "offer", "5", null],
  ] as const)("%s", (_name, promoType, multiplier, expected) => {
    expect(promotionBody(form({ promoType, multiplier }), false).corvellaPointsMultiplier).toBe(expected);
  });
});

it("an invitation sends location and capacity only when given", () => {
  const base = {
    inviteeUserId: "u-1",
    invitationType: "tasting",
    title: " Spring tasting ",
    startsAt: "",
    locationLabel: " ",
    capacity: "",
  } as const;
  expect(invitationBody(base)).toEqual({
    inviteeUserId: "u-1",
    invitationType: "tasting",
    title: "Spring tasting",
    startsAt: null,
  });
  expect(invitationBody({ ...base, locationLabel: "Terrace", capacity: "6" })).toMatchObject({
    locationLabel: "Terrace",
    capacity: 6,
  });
});
