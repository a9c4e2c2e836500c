// The id and number of a created order, from what `createOrder` answers: a
// text id or a record.

export function createdOrderRef(answer: unknown): { id: string; number: string } {
  if (typeof answer === "string") return { id: answer, number: answer };
  const record = (answer ?? {}) as Record<string, unknown>;
  const id = record.id === undefined || record.id === null ? "" : String(record.id);
  const raw = record.order_number ?? record.orderNumber;
  const number = raw === undefined || raw === null || raw === "" ? id : String(raw);
  return { id, number };
}
