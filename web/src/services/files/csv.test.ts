// @vitest-environment node
import { describe, expect, it } from "vitest";
import { csvCell, csvText } from "./csv";

describe("CSV cells", () => {
  it.each([
    ["=1+1", "'=1+1"],
    ["@x", "'@x"],
    ["-x", "'-x"],
    ["+x", "'+x"],
    ["+447700900123", "+447700900123"],
    ["-5", "-5"],
    ["Ava Thompson", "Ava Thompson"],
  ])("%j is written as %j", (value, expected) => {
    expect(csvCell(value, "needed")).toBe(expected);
  });

  it.each([
    ['say "hi"', '"say ""hi"""'],
    ["a,b", '"a,b"'],
    ["two\nlines", '"two\nlines"'],
    ['=HYPERLINK("x")', '"\'=HYPERLINK(""x"")"'],
  ])("quotes %j only where needed", (value, expected) => {
    expect(csvCell(value, "needed")).toBe(expected);
  });

  it("quotes every cell when asked and ends each line with a line feed", () => {
    expect(
      csvText([
        ["a", 1],
        [null, "=x"],
      ]),
    ).toBe('"a","1"\n"","\'=x"\n');
  });
});
