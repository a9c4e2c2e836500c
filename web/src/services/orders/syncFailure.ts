// Which failed sends spend one of an outbox item's retries. Only the cloud's
// own refusal of the item does: an HTTP answer 400-499 other than 408 and
// 429, or a payload that can never be read. A failure to reach the cloud
// (refused, reset, time-out, DNS), a sign-in problem (an expired session, a
// refused token refresh, a 403 to the fresh token), a 408, a 429 and any 5xx
// keep the item however long they last.
import { BackendError, isRefusalStatus } from "../../clients/cloud/backendRequest";

export function spendsARetry(e: unknown): boolean {
  if (e instanceof SyntaxError) return true;
  if (e instanceof BackendError && (e.code === "session_expired" || e.code === "sign_in_refused"))
    return false;
  return e instanceof BackendError && e.status !== undefined && isRefusalStatus(e.status);
}
