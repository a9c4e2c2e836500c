// The instant of the last successful cloud sync, read by the health panel.
let lastSuccessfulSync: Date | null = null;

export function markSuccessfulSync(): void {
  lastSuccessfulSync = new Date();
}

export function getLastSuccessfulSync(): Date | null {
  return lastSuccessfulSync;
}

// The instant of the last receipt printed from the print queue.
let lastSuccessfulPrint: Date | null = null;

export function markSuccessfulPrint(): void {
  lastSuccessfulPrint = new Date();
}

export function getLastSuccessfulPrint(): Date | null {
  return lastSuccessfulPrint;
}
