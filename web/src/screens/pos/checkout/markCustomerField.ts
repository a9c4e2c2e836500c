// Takes the cashier to the customer field a checkout stopped on: focused
// (so the keyboard opens under it) and marked until it is edited.
import type { FieldProblem } from "../checkoutRules";

export function markCustomerField(
  field: Exclude<FieldProblem, "table">,
  root: ParentNode = document,
): boolean {
  const input = root.querySelector<HTMLInputElement>(`.cvl-pos-panel input[name="customer_${field}"]`);
  if (!input) return false;
  input.setAttribute("aria-invalid", "true");
  input.addEventListener("input", () => input.removeAttribute("aria-invalid"), { once: true });
  input.focus();
  return true;
}
