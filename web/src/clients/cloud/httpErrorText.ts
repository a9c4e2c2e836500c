// The one English text of a failed HTTP answer.

const MAX_LENGTH = 180;

function cut(text: string): string {
  return text.length > MAX_LENGTH ? text.slice(0, MAX_LENGTH) + "…" : text;
}

function isGeneric(text: string, status: number): boolean {
  return text === String(status) || text.toLowerCase() === "internal server error";
}

function parseJson(body: string): { parses: boolean; parsed?: unknown } {
  try {
    return { parses: true, parsed: JSON.parse(body) };
  } catch {
    return { parses: false };
  }
}

export function httpErrorText(status: number, statusText: string | undefined, body: string): string {
  const statusOnly = "Request failed (" + status + ")";
  const { parses, parsed } = parseJson(body);
  if (parses) {
    if (parsed !== null && typeof parsed === "object") {
      const record = parsed as Record<string, unknown>;
      const field = ["error", "message", "title", "detail"].find(
        (name) => record[name] !== undefined && record[name] !== null,
      );
      if (field !== undefined) {
        const value = record[field];
        const message = (typeof value === "object" ? JSON.stringify(value) : String(value)).trim();
        if (message !== "") return isGeneric(message, status) ? statusOnly : cut(message);
      }
    }
  } else {
    const collapsed = body.replace(/\s+/g, " ").trim();
    if (collapsed !== "" && collapsed !== String(status)) return cut(collapsed);
  }
  const text = (statusText ?? "").trim();
  if (text !== "" && !isGeneric(text, status)) return statusOnly + ": " + text;
  return statusOnly;
}
