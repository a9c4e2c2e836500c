import { API_URL } from "../cloud/apiBase";

/** The API base without a trailing "/" and a final "/api", then "/hubs/orders". */
export function hubUrl(apiBase: string = API_URL): string {
  if (apiBase.startsWith("/")) return "/hubs/orders";
  return apiBase.replace(/\/+$/, "").replace(/\/api$/, "") + "/hubs/orders";
}
