// The station package as the shell's texts need it.
import { currentPackageId, installerFor } from "../services/fleet/stationPackages";

export { isStationInstall } from "../services/fleet/stationPackages";

export function stationPackageId(): string {
  return currentPackageId();
}

export function productName(): string {
  return installerFor(currentPackageId()).productName;
}
