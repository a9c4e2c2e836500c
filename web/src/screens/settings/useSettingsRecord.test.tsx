import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { en } from "../../i18n/dictionaries/en";
import { translate } from "../../i18n/translate";
import { RESTAURANT_SETTINGS_DEFAULTS, type CompleteRestaurantSettings } from "../../services/settings";
import { AcceptedSettings } from "./acceptedSettings";
import { SAVE_PAUSE_MS } from "./deferredSave";
import { NumberSetting, TextSetting } from "./fields";
import { SettingsFormProvider, type SettingsForm } from "./settingsForm";
import { NUMBER_RULES } from "./settingsRules";
import { useSettingsRecord } from "./useSettingsRecord";

/** Each settings PUT waits until the test settles it. */
const puts: { partial: Record<string, unknown>; resolve: () => void; reject: (e: Error) => void }[] = [];

vi.mock("../../services/settings", async (original) => ({
  ...(await original<typeof import("../../services/settings")>()),
  useRestaurantSettings: () => ({
    loading: false,
    settings: { ...RESTAURANT_SETTINGS_DEFAULTS, restaurantName: "Base", restaurantPhone: "0117" },
  }),
  useSettingsMutations: () => ({
    updateSettings: (partial: Record<string, unknown>) =>
      new Promise<void>((resolve, reject) => puts.push({ partial, resolve, reject })),
  }),
}));

const texts = {
  fieldFailed: (key: string) => "Failed to save " + key,
  restored: (key: string) => translate("validation.fieldRestored", en, en, { field: key }),
  saved: "saved",
  allFailed: "all failed",
};

async function settle(index: number, ok: boolean) {
  await act(async () => {
    await vi.waitFor(() => expect(puts.length).toBeGreaterThan(index));
    if (ok) puts[index].resolve();
    else puts[index].reject(new Error("Server error"));
  });
}

describe("settings saves", () => {
  beforeEach(() => {
    puts.length = 0;
    localStorage.clear();
  });
  afterEach(cleanup);

  it("a failed save between two successful ones is not undone and does not undo the later one", async () => {
    const notify = vi.fn();
    const { result } = renderHook(() => useSettingsRecord("t1", notify, texts));
    await vi.waitFor(() => expect(result.current.record).not.toBeNull());
    const name = () => result.current.record?.restaurantName;

    let saves: Promise<boolean>[] = [];
    act(() => {
      saves = ["BaseX", "BaseXY", "BaseXYZ"].map((v) => result.current.saveField("restaurantName", v));
    });
    expect(name()).toBe("BaseXYZ");
    await settle(0, true);
    await settle(1, false);
    // The third save was already made: the failure leaves it shown and says nothing was put back.
    expect(name()).toBe("BaseXYZ");
    await settle(2, true);
    expect(await Promise.all(saves)).toEqual([true, false, true]);
    // Sent one after another, in the order typed, so the cloud ends with the newest.
    expect(puts.map((p) => p.partial.restaurantName)).toEqual(["BaseX", "BaseXY", "BaseXYZ"]);
    expect(name()).toBe("BaseXYZ");
    expect(notify).toHaveBeenCalledWith("Server error", "error");
    expect(JSON.parse(localStorage.getItem("restaurant_settings") ?? "{}").restaurantName).toBe("BaseXYZ");
  });

  it("a failed last save puts back its own field's accepted value only, and says so", async () => {
    const notify = vi.fn();
    const { result } = renderHook(() => useSettingsRecord("t1", notify, texts));
    await vi.waitFor(() => expect(result.current.record).not.toBeNull());
    act(() => {
      void result.current.saveField("restaurantName", "Base 2");
      void result.current.saveField("restaurantPhone", "0117 000");
      void result.current.saveField("restaurantName", "Base 22");
    });
    await settle(0, true);
    await settle(1, true);
    await settle(2, false);
    expect(result.current.record).toMatchObject({ restaurantName: "Base 2", restaurantPhone: "0117 000" });
    expect(notify).toHaveBeenLastCalledWith(
      "Server error restaurantName was not saved. It shows the last saved value again.",
      "error",
    );
  });

  it.each([
    [
      "fails alone",
      [
        ["a", "ok"],
        ["b", "fail"],
      ],
      { name: "a" },
    ],
    [
      "fails after a newer save began",
      [
        ["a", "ok"],
        ["b", "fail", "late"],
        ["c", "ok"],
      ],
      { name: "c" },
    ],
    [
      "both later saves fail",
      [
        ["a", "ok"],
        ["b", "fail", "late"],
        ["c", "fail"],
      ],
      { name: "a" },
    ],
  ] as const)("the accepted value when a save %s", (_, steps, expected) => {
    const accepted = new AcceptedSettings({ name: "start" });
    let shown = "start";
    const begun = steps.map(([value]) => {
      shown = value;
      return accepted.begin({ name: value });
    });
    steps.forEach(([value, outcome], i) => {
      if (outcome === "ok") accepted.accept(begun[i], { name: value });
      else shown = String(accepted.reject(begun[i], { name: value }).name ?? shown);
    });
    expect({ name: shown }).toEqual(expected);
  });
});

describe("typed settings", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  function withForm(children: React.ReactNode) {
    const saveField = vi.fn().mockResolvedValue(true);
    const form = {
      record: { ...RESTAURANT_SETTINGS_DEFAULTS, restaurantName: "" } as CompleteRestaurantSettings,
      saveField,
      saveFields: vi.fn(),
      t: (key: string, values?: Record<string, string | number>) => translate(key, en, en, values),
      notify: vi.fn(),
      tenantId: "t1",
      monitorCount: null,
    } as unknown as SettingsForm;
    render(<SettingsFormProvider form={form}>{children}</SettingsFormProvider>);
    return saveField;
  }

  function renderName() {
    const saveField = withForm(
      <TextSetting
        field="restaurantName"
        label="Name"
        check={(text) => (text.length > 5 ? { key: "validation.nameTooLong", values: { max: 5 } } : null)}
      />,
    );
    return { input: screen.getByLabelText("Name") as HTMLInputElement, saveField };
  }

  it.each([
    ["-5", null, "The VAT rate must be between 0 and 100."],
    ["105", null, "The VAT rate must be between 0 and 100."],
    ["12.5", 12.5, null],
    ["0", 0, null],
    ["100", 100, null],
  ])("a VAT rate typed as %s saves %s", (typed, saved, problem) => {
    const onSave = vi.fn();
    // The record follows each save, as the screen's does.
    function Vat() {
      const [value, setValue] = useState<number | "">(20);
      const save = (v: number | "") => {
        onSave(v);
        setValue(v);
      };
      return (
        <NumberSetting name="vatRate" label="VAT" value={value} rule={NUMBER_RULES.vatRate} onSave={save} />
      );
    }
    withForm(<Vat />);
    const input = screen.getByLabelText("VAT") as HTMLInputElement;
    for (let i = 1; i <= typed.length; i++) fireEvent.change(input, { target: { value: typed.slice(0, i) } });
    act(() => void vi.advanceTimersByTime(SAVE_PAUSE_MS));
    fireEvent.blur(input);
    expect(onSave.mock.calls).toEqual(saved === null ? [] : [[saved]]);
    expect(screen.queryByRole("alert")?.textContent ?? null).toBe(problem);
    if (saved === null) expect(input.value).toBe("20");
  });

  it("saves a typed name once after a pause, and at once when the field is left", () => {
    const { input, saveField } = renderName();
    let typed = "";
    for (const letter of "Bases") {
      typed += letter;
      fireEvent.change(input, { target: { value: typed } });
      act(() => void vi.advanceTimersByTime(SAVE_PAUSE_MS - 100));
    }
    expect(saveField).not.toHaveBeenCalled();
    expect(input.value).toBe("Bases");
    act(() => void vi.advanceTimersByTime(100));
    expect(saveField.mock.calls).toEqual([["restaurantName", "Bases"]]);

    fireEvent.change(input, { target: { value: "Base" } });
    fireEvent.blur(input);
    expect(saveField).toHaveBeenLastCalledWith("restaurantName", "Base");
    act(() => void vi.advanceTimersByTime(SAVE_PAUSE_MS));
    expect(saveField).toHaveBeenCalledTimes(2);
  });

  it("shows a refused text's problem and never saves it", () => {
    const { input, saveField } = renderName();
    fireEvent.change(input, { target: { value: "Too long" } });
    expect(screen.getByRole("alert").textContent).toBe("The name can be at most 5 characters.");
    act(() => void vi.advanceTimersByTime(SAVE_PAUSE_MS * 2));
    fireEvent.blur(input);
    expect(saveField).not.toHaveBeenCalled();
    expect(input.value).toBe("");
  });
});
