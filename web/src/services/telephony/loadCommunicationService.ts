// The communication service's module, loaded once for the shell's hook; it
// arrives with the first sign-in that starts the service.

type ServiceModule = typeof import("./communicationService");

let pending: Promise<ServiceModule> | null = null;

/** The service's module, loaded once; a failed load is tried again on the next call. */
export function loadCommunicationService(): Promise<ServiceModule> {
  pending ??= import("./communicationService").catch((error: unknown) => {
    pending = null;
    throw error;
  });
  return pending;
}
