// The host information commands the page uses while it boots.
import { invoke } from "./bridge";

export interface StationPackage {
  id: string;
  mode: string;
  channel: string;
  productName: string;
  title: string;
}

export function getStationPackage(): Promise<StationPackage> {
  return invoke<StationPackage>("get_station_package");
}

export function getDeviceMode(): Promise<string> {
  return invoke<string>("get_device_mode");
}

export function getArgs(): Promise<string[]> {
  return invoke<string[]>("get_args");
}

export function getAppVersion(): Promise<string> {
  return invoke<string>("get_app_version");
}
