// The cloud API base address and the URL of a path under it.
import { BACKEND_URL, SERVICE_WEB_ORIGIN } from "../../lib/buildSettings";

/** A relative base is resolved against the service's web host and gets "/api" unless it has it. */
export function normaliseApiBase(base: string, webOrigin: string = SERVICE_WEB_ORIGIN): string {
  const trimmed = base.trim().replace(/\/+$/, "");
  if (!trimmed.startsWith("/")) return trimmed;
  const path = trimmed.startsWith("/api") ? trimmed : "/api" + trimmed;
  return webOrigin.replace(/\/+$/, "") + path;
}

export const API_URL = normaliseApiBase(BACKEND_URL);
export const BACKEND_BASE_URL = API_URL;

export function apiUrl(path: string, base: string = API_URL): string {
  return base.replace(/\/+$/, "") + (path.startsWith("/") ? path : "/" + path);
}

/** "?tenantId=" and the URL-encoded tenant id, for the data services' paths. */
export function tenantQuery(tenantId: string): string {
  return "?tenantId=" + encodeURIComponent(tenantId);
}
