import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { MONEY } from "../lib/inputRules";
import { AmountField } from "./AmountField";

function Form() {
  const [text, setText] = useState("");
  return (
    <>
      <AmountField aria-label="rate" name="rate" rule={MONEY} value={text} onChange={setText} />
      <output>{text}</output>
    </>
  );
}

describe("AmountField", () => {
  afterEach(cleanup);

  it("keeps the text as typed and names its problem once left", () => {
    render(<Form />);
    const input = screen.getByLabelText("rate") as HTMLInputElement;
    expect([input.type, input.inputMode]).toEqual(["text", "decimal"]);
    fireEvent.change(input, { target: { value: "1.234,50" } });
    expect(screen.getByRole("status").textContent).toBe("1.234,50");
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.blur(input);
    expect(screen.getByRole("alert").textContent).toBe("Enter digits with at most one decimal point.");
    expect(input.getAttribute("aria-invalid")).toBe("true");
    fireEvent.change(input, { target: { value: "12,50" } });
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
