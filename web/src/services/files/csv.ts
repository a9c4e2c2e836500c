// CSV as the back office writes it: inner quotes doubled, one row per line
// and a final line break. A text cell that a spreadsheet would run as a
// formula ("=", "@", or "+"/"-" not followed by a digit) gets a "'" in front;
// numbers such as "-5" or "+447700900123" stay as they are.
import { saveOrDownload } from "../../clients/host/saveDialog";

export type CsvQuoting = "always" | "needed";

const FORMULA_START = /^(?:[=@]|[+-](?!\d))/;

export function guardFormula(text: string): string {
  return FORMULA_START.test(text) ? "'" + text : text;
}

/** One cell: quoted always, or only when it holds a double quote, comma or line break. */
export function csvCell(value: unknown, quoting: CsvQuoting = "always"): string {
  const text = guardFormula(String(value ?? ""));
  if (quoting === "needed" && !/[",\n\r]/.test(text)) return text;
  return '"' + text.replace(/"/g, '""') + '"';
}

export function csvText(table: readonly (readonly unknown[])[], quoting: CsvQuoting = "always"): string {
  return table.map((row) => row.map((v) => csvCell(v, quoting)).join(",")).join("\n") + "\n";
}

/** Every cell in double quotes. */
export function quotedCsv(table: readonly (readonly unknown[])[]): string {
  return csvText(table, "always");
}

/** Offers the CSV through the shell's save dialog, or as a browser download; true when the shell wrote it. */
export function saveCsvFile(text: string, name: string): Promise<boolean> {
  return saveOrDownload({
    defaultPath: name,
    filters: [{ name: "CSV Files", extensions: ["csv"] }],
    contents: text,
    mimeType: "text/csv;charset=utf-8",
  });
}
