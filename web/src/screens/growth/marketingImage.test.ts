// @vitest-environment node
import { describe, expect, it } from "vitest";
import { colourOr, marketingLayout, wrapWords } from "./marketingImage";

// Ten pixels a character.
const measure = (line: string) => line.length * 10;

describe("headline wrapping", () => {
  it.each([
    ["fits on one line", "Order direct", 200, ["Order direct"]],
    ["wraps at word boundaries", "Order direct from us today", 130, ["Order direct", "from us today"]],
    ["a single long word stays on one line", "Supercalifragilistic", 100, ["Supercalifragilistic"]],
    [
      "a long word between short ones gets its own line",
      "Eat Supercalifragilistic pizza",
      100,
      ["Eat", "Supercalifragilistic", "pizza"],
    ],
    ["extra spaces are ignored", "  Order   direct  ", 300, ["Order direct"]],
    ["nothing gives no lines", "   ", 100, []],
  ])("%s", (_name, text, width, lines) => {
    expect(wrapWords(text, width, measure)).toEqual(lines);
  });
});

describe("marketing layout", () => {
  it("places the band, stripe, name, headline, QR and footer for a table card", () => {
    const at = marketingLayout(1080, 1480);
    expect(at.bandHeight).toBe(266);
    expect(at.stripe).toEqual({ y: 266, height: 12 });
    expect(at.name).toEqual({ x: 48, y: 163, size: 59 });
    expect(at.headline).toMatchObject({ y: 414, size: 65, lineGap: 76, maxWidth: 984 });
    expect(at.qr).toEqual({ x: 313, y: 622, size: 454 });
    expect(at.footer).toMatchObject({ x: 540, y: 1416, size: 35 });
  });

  it.each([
    ["#112233", "#112233"],
    ["#abc", "#abc"],
    ["112233", "#065F46"],
    ["red", "#065F46"],
    ["", "#065F46"],
  ])("colour %j", (value, colour) => {
    expect(colourOr(value, "#065F46")).toBe(colour);
  });
});
