// The sign-in announcement: one `cvl:auth-changed` and one fleet heartbeat.
export const AUTH_CHANGED_EVENT = "cvl:auth-changed";

type Heartbeat = () => void;
let heartbeat: Heartbeat = () => {};

/** Fleet reporting plugs its one-off heartbeat in here. */
export function setSignInHeartbeat(send: Heartbeat | null): void {
  heartbeat = send ?? (() => {});
}

export function announceAuthChanged(): void {
  try {
    window.dispatchEvent(new Event(AUTH_CHANGED_EVENT));
  } catch {
    // A listener's failure must not undo the sign-in.
  }
}

/** Called once per completed sign-in; failures are ignored. */
export function announceSignIn(): void {
  announceAuthChanged();
  try {
    heartbeat();
  } catch {
    // Fleet reporting is best effort.
  }
}
