// How the screen writes money and times.
export const money = (n: number) => "£" + n.toFixed(2);

export function createdText(value: string): string {
  const d = new Date(value);
  return Number.isFinite(d.getTime())
    ? d.toLocaleString("en-GB", { dateStyle: "short", timeStyle: "short" })
    : "";
}

/** A stored ISO estimate reads as the time of day; a text estimate as it is. */
export function etaText(value: string): string {
  if (!/^\d{4}-\d{2}-\d{2}T/.test(value)) return value;
  const d = new Date(value);
  return Number.isFinite(d.getTime())
    ? d.toLocaleTimeString("en-GB", { hour: "2-digit", minute: "2-digit" })
    : value;
}
