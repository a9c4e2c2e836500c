// The station package as the shell's texts need it.
import { currentPackageId, installerFor } from "../fleet/stationPackages";

export { isStationInstall } from "../fleet/stationPackages";

export function stationPackageId(): string {
  return currentPackageId();
}

export function productName(): string {
  return installerFor(currentPackageId()).productName;
}
