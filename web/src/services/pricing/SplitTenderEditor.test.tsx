import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SplitTenderEditor } from "./SplitTenderEditor";
import type { LegSummary } from "./splitTender";

function setup(total: number) {
  const onChange = vi.fn<(legs: unknown, summary: LegSummary) => void>();
  render(<SplitTenderEditor total={total} onChange={onChange} />);
  const amounts = () => screen.getAllByLabelText("Amount") as HTMLInputElement[];
  const last = () => onChange.mock.calls[onChange.mock.calls.length - 1][1];
  return { amounts, last };
}

afterEach(cleanup);

describe("SplitTenderEditor", () => {
  it("fills the untouched card leg and empties it when cash pays too much", () => {
    const { amounts, last } = setup(12.5);
    fireEvent.change(amounts()[0], { target: { value: "5.00" } });
    expect(amounts()[1].value).toBe("7.50");
    expect(last()).toMatchObject({ ok: true, method: "mixed", cash: 5, card: 7.5 });
    expect(screen.getByText("Left to pay: £0.00")).toBeTruthy();

    fireEvent.change(amounts()[0], { target: { value: "13" } });
    expect(amounts()[1].value).toBe("");
    expect(last()).toMatchObject({ ok: false, remaining: -0.5 });
    expect(screen.getByText("Left to pay: £-0.50")).toBeTruthy();
  });

  it("refuses a third decimal and takes a comma as the point", () => {
    const { amounts } = setup(10);
    fireEvent.change(amounts()[0], { target: { value: "2,5" } });
    fireEvent.change(amounts()[0], { target: { value: "2.555" } });
    expect(amounts()[0].value).toBe("2.5");
  });

  it("fills equal shares in cash and forgets typed legs", () => {
    const { amounts, last } = setup(10);
    fireEvent.change(screen.getByLabelText("Number of People"), { target: { value: "3" } });
    fireEvent.click(screen.getByText("Fill equal shares"));
    expect(amounts().map((a) => a.value)).toEqual(["3.34", "3.33", "3.33"]);
    expect(last()).toMatchObject({ ok: true, method: "cash", cash: 10 });
    fireEvent.click(screen.getByText("Add a payment part"));
    expect(amounts()).toHaveLength(4);
  });
});
