// The keyboard host over a small form: text, number, limited and cancelled
// fields, a text area, a field the keyboard must leave alone and a button.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import { MONEY, readAmount } from "../../../src/lib/inputRules";
import { AmountField } from "../../../src/ui/AmountField";
import { OnScreenKeyboardHost } from "../../../src/ui/osk/OnScreenKeyboardHost";
import { updateOskSettings } from "../../../src/ui/osk/oskSettings";
import "../../../src/shell/shell.css";

const seen = { submitted: 0 };
Object.assign(window, { cvlOsk: { updateOskSettings, seen } });

/** The back office's amount field, with what the form would read from it. */
function Amount() {
  const [text, setText] = useState("");
  return (
    <>
      <AmountField id="amount" rule={MONEY} value={text} onChange={setText} />
      <output id="amount-read">{JSON.stringify(readAmount(text, MONEY))}</output>
    </>
  );
}

export function Harness() {
  return (
    <div style={{ padding: 24, display: "grid", gap: 12, maxWidth: 480 }}>
      <form
        id="form"
        onSubmit={(e) => {
          e.preventDefault();
          seen.submitted += 1;
        }}
        style={{ display: "grid", gap: 12 }}
      >
        <input id="name" type="text" />
        <input id="price" type="number" step="0.01" />
        <input id="pin" maxLength={4} />
        <input id="cancelled" onKeyDown={(e) => e.key === "Enter" && e.preventDefault()} />
        <textarea id="notes" />
        <Amount />
      </form>
      <div data-osk="off">
        <input id="off" />
      </div>
      <button id="button" type="button">
        Pay
      </button>
    </div>
  );
}

createRoot(document.getElementById("root")!).render(
  <>
    <Harness />
    <OnScreenKeyboardHost />
  </>,
);
