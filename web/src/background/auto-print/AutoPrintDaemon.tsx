/** Runs in the background; renders nothing. */
export function AutoPrintDaemon() {
  return null;
}
