// The station package as the shell's texts need it.
const PRODUCT_NAMES: Record<string, string> = {
  manager: "Corvella Manager",
  pos: "Corvella POS and Tables",
  kitchen: "Corvella Kitchen Display",
  kiosk: "Corvella Kiosk",
  customer: "Corvella Customer Display",
};

export function stationPackageId(): string {
  const id = window.__CVL_STATION_PACKAGE__;
  return typeof id === "string" && id in PRODUCT_NAMES ? id : "manager";
}

/** A station install is any package but the manager's. */
export function isStationInstall(): boolean {
  return stationPackageId() !== "manager";
}

export function productName(): string {
  return PRODUCT_NAMES[stationPackageId()];
}
