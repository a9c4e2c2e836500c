// The instant of the last successful cloud sync, read by the health panel.
let lastSuccessfulSync: Date | null = null;

export function markSuccessfulSync(): void {
  lastSuccessfulSync = new Date();
}

export function getLastSuccessfulSync(): Date | null {
  return lastSuccessfulSync;
}
