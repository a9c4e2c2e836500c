// Download sizes for the update banner.

const UNITS = ["B", "KB", "MB", "GB"];

/** Bytes in B, KB, MB or GB with two decimals. */
export function formatBytes(bytes: number): string {
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  return value.toFixed(2) + " " + UNITS[unit];
}
