// Values that arrive from outside the page (an order's status, its source, a
// device's name) are shown in the interface language when the dictionaries
// know them, and as they came when they do not: never as a dictionary key.

/** The text of the first of `keys` the dictionaries hold, else `fallback`. */
export function translateKnown(
  t: (key: string) => string,
  keys: readonly string[],
  fallback: string,
): string {
  for (const key of keys) {
    const text = t(key);
    if (text !== key) return text;
  }
  return fallback;
}

/** A value as a dictionary key: "JUST_EAT", "Just Eat" and "just-eat" all read "just_eat". */
export function valueKey(value: string): string {
  return value
    .trim()
    .toLowerCase()
    .replace(/[\s-]+/g, "_");
}

/** An order status ("Pending", "preparing", …) in the interface language. */
export function orderStatusText(t: (key: string) => string, status: string): string {
  return status === "" ? "" : translateKnown(t, ["kitchen.status." + valueKey(status)], status);
}

/** Where an order came from (a delivery platform, the website, the till, …). */
export function orderSourceText(t: (key: string) => string, source: string): string {
  const key = valueKey(source);
  return translateKnown(t, ["delivery.sources." + key, "customerDisplay.sources." + key], source);
}
