// The station packages this install can be, and which one it is. The
// installers list is what the hardware panel offers for download.
export interface StationInstaller {
  id: string;
  channel: string;
  productName: string;
}

export const STATION_INSTALLERS: readonly StationInstaller[] = [
  { id: "manager", channel: "windows-manager", productName: "Corvella Manager" },
  { id: "pos", channel: "windows-pos", productName: "Corvella POS and Tables" },
  { id: "kitchen", channel: "windows-kitchen", productName: "Corvella Kitchen Display" },
  { id: "kiosk", channel: "windows-kiosk", productName: "Corvella Kiosk" },
  { id: "customer", channel: "windows-customer", productName: "Corvella Customer Display" },
];

export const KNOWN_PACKAGES: readonly string[] = STATION_INSTALLERS.map((p) => p.id);

export interface StationPackageFacts {
  id: string;
  mode: string;
  channel: string;
  productName: string;
  title: string;
}

export const DEFAULT_PACKAGE: StationPackageFacts = {
  id: "manager",
  mode: "admin",
  channel: "windows-manager",
  productName: "Corvella Manager",
  title: "Corvella Manager",
};

export function isKnownPackage(id: unknown): id is string {
  return typeof id === "string" && KNOWN_PACKAGES.includes(id);
}

/** The package the host or the boot named, else the manager. */
export function currentPackageId(): string {
  const id = window.__CVL_STATION_PACKAGE__;
  return isKnownPackage(id) ? id : "manager";
}

/** A station install is any package but the manager's. */
export function isStationInstall(): boolean {
  return currentPackageId() !== "manager";
}

export function installerFor(id: string): StationInstaller {
  return STATION_INSTALLERS.find((p) => p.id === id) ?? STATION_INSTALLERS[0];
}

function text(value: unknown, fallback: string): string {
  return typeof value === "string" && value !== "" ? value : fallback;
}

/** The host's `get_station_package` answer with the defaults filled in. */
export function packageFactsFrom(answer: unknown, fallbackId: string): StationPackageFacts {
  const record = (answer && typeof answer === "object" ? answer : {}) as Record<string, unknown>;
  const id = isKnownPackage(record.id) ? record.id : fallbackId;
  return {
    id,
    mode: text(record.mode, DEFAULT_PACKAGE.mode),
    channel: text(record.channel, id === "manager" ? DEFAULT_PACKAGE.channel : "windows-" + id),
    productName: text(record.productName, DEFAULT_PACKAGE.productName),
    title: text(record.title, DEFAULT_PACKAGE.title),
  };
}
