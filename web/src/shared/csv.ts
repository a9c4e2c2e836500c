// CSV as the back office writes it: every cell in double quotes, inner
// quotes doubled, one row per line and a final line break.
export function quotedCsv(table: readonly (readonly unknown[])[]): string {
  return (
    table.map((row) => row.map((v) => '"' + String(v ?? "").replace(/"/g, '""') + '"').join(",")).join("\n") +
    "\n"
  );
}
