import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { categoryIcon, colourBlock, gridColumns, productImage } from "./catalogueLayout";
import { NumberField, type NumberFieldValue } from "./NumberField";

afterEach(cleanup);

describe("catalogue layout rules", () => {
  it.each([
    ["", "all"],
    ["All", "all"],
    ["Stone-baked Pizza", "pizza"],
    ["Döner", "kebab"],
    ["Crispy chicken burger", "burger"],
    ["Piliç şiş", "chicken"],
    ["Sides & dips", "sides"],
    ["Rosé wine", "wine"],
    ["Ales", "beer"],
    ["Cocktail bar", "cocktail"],
    ["Bar", "cocktail"],
    ["Barbecue", { letter: "B" }],
    ["Soft drinks", "drink"],
    ["Pasta", "cake"],
    ["Pastas", { letter: "P" }],
    ["ice cream", "dessert"],
    ["zebra", { letter: "Z" }],
  ])("%j shows %j", (name, expected) => {
    expect(categoryIcon(name)).toEqual(expected);
  });

  it.each([
    [480, undefined, 2],
    [800, undefined, 3],
    [1200, undefined, 4],
    [1200, 2, 2],
  ])("%i px (fixed %s) gives %i columns", (width, fixed, expected) => {
    expect(gridColumns(width, fixed)).toBe(expected);
  });

  const big = "data:image/png;base64," + "A".repeat(120_000);
  it.each([
    [
      { image_url: "https://img.example/x/upload/v1/a.jpg" },
      "https://img.example/x/upload/w_400,h_300,c_fill,f_auto,q_auto/v1/a.jpg",
    ],
    [{ image_url: "https://img.example/x/upload/w_200/a.jpg" }, "https://img.example/x/upload/w_200/a.jpg"],
    [{ image_url: big, image_thumb_url: "data:image/jpeg;base64,AA" }, "data:image/jpeg;base64,AA"],
    [{ image_url: big }, null],
    [{ image_url: "" }, null],
  ])("image of %#", (product, expected) => {
    expect(productImage(product)).toBe(expected);
  });

  it("the colour block follows the 32-bit hash", () => {
    // "a" hashes to 97: entry 1.
    expect(colourBlock("a")).toBe("#9a3412");
    expect(colourBlock("Item")).toBe(colourBlock("Item"));
    expect(colourBlock("x".repeat(50))).toMatch(/^#[0-9a-f]{6}$/);
  });
});

function Field({ clamp }: { clamp?: (v: number) => number }) {
  const [value, setValue] = useState<NumberFieldValue>(5);
  return (
    <>
      <NumberField aria-label="n" value={value} onChange={setValue} fallback={1} clamp={clamp} />
      <output>{JSON.stringify(value)}</output>
    </>
  );
}

describe("NumberField", () => {
  it("keeps half-typed texts as empty and settles on leaving", () => {
    render(<Field clamp={(v) => Math.min(10, v)} />);
    const input = screen.getByLabelText("n") as HTMLInputElement;
    fireEvent.change(input, { target: { value: "-" } });
    expect([input.value, screen.getByRole("status").textContent]).toEqual(["-", '""']);
    fireEvent.change(input, { target: { value: "abc" } });
    expect(input.value).toBe("-");
    fireEvent.blur(input);
    expect([input.value, screen.getByRole("status").textContent]).toEqual(["1", "1"]);
    fireEvent.change(input, { target: { value: "42" } });
    fireEvent.blur(input);
    expect(input.value).toBe("10");
  });
});
