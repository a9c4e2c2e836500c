// Typing into a page field as a real keyboard would: the element's own value
// setter and a bubbling input event, so bound state sees the change.
import { deleteBack, insertText, type Edit } from "./oskRules";

export type Field = HTMLInputElement | HTMLTextAreaElement;

// Number and e-mail inputs have no caret positions; they are edited at the end.
function hasCaret(el: Field): boolean {
  return !(el instanceof HTMLInputElement && (el.type === "number" || el.type === "email"));
}

function selection(el: Field): [number, number] {
  if (!hasCaret(el)) return [el.value.length, el.value.length];
  const start = el.selectionStart ?? el.value.length;
  return [start, el.selectionEnd ?? start];
}

function setValue(el: Field, edit: Edit): void {
  const proto =
    el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")?.set?.call(el, edit.value);
  if (hasCaret(el)) el.setSelectionRange(edit.caret, edit.caret);
  el.dispatchEvent(new Event("input", { bubbles: true }));
}

export function typeText(el: Field, text: string): void {
  if (el instanceof HTMLInputElement && el.type === "number" && document.activeElement === el) {
    // A number input only takes text through the browser's own insertion.
    document.execCommand("insertText", false, text);
    return;
  }
  const [start, end] = selection(el);
  setValue(el, insertText(el.value, start, end, text, el.maxLength));
}

export function backspace(el: Field): void {
  const [start, end] = selection(el);
  setValue(el, deleteBack(el.value, start, end));
}

export function clearField(el: Field): void {
  setValue(el, { value: "", caret: 0 });
}

export function moveCaret(el: Field, by: number): void {
  if (!hasCaret(el)) return;
  const [start] = selection(el);
  const caret = Math.max(0, Math.min(el.value.length, start + by));
  el.setSelectionRange(caret, caret);
}

/** Enter key-down and key-up; unless cancelled, a line break or the form's submit. */
export function pressEnter(el: Field): void {
  const init = { key: "Enter", code: "Enter", keyCode: 13, which: 13, bubbles: true, cancelable: true };
  const down = new KeyboardEvent("keydown", init);
  const proceed = el.dispatchEvent(down);
  el.dispatchEvent(new KeyboardEvent("keyup", init));
  if (!proceed || down.defaultPrevented) return;
  if (el instanceof HTMLTextAreaElement) typeText(el, "\n");
  else el.form?.requestSubmit();
}
