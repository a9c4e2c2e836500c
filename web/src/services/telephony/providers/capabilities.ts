// What each provider can do. Every provider authenticates, connects, listens,
// hears incoming calls, reconnects, checks health, diagnoses and probes a version.
import type { ProviderCapabilities } from "./types";

type Extra = "outgoingCalls" | "restApi" | "webhooks" | "ami" | "sip" | "presence";

const EXTRAS: Record<string, readonly Extra[]> = {
  generic_sip: ["sip"],
  "3cx": ["restApi", "webhooks", "presence"],
  ringcentral: ["restApi", "webhooks", "presence", "outgoingCalls"],
  bt_cloud_voice: ["restApi", "webhooks", "presence"],
  gamma: ["restApi", "sip", "webhooks"],
  asterisk: ["ami", "sip"],
  freepbx: ["restApi", "ami", "sip"],
};

/** The provider's flags; `versionProbe` as given (the web-API and AMI providers need a server for it). */
export function capabilitiesFor(providerId: string, versionProbe = true): ProviderCapabilities {
  const extras = new Set(EXTRAS[providerId] ?? []);
  return {
    authenticate: true,
    connect: true,
    listen: true,
    incomingCalls: true,
    outgoingCalls: extras.has("outgoingCalls"),
    reconnect: true,
    healthCheck: true,
    diagnostics: true,
    restApi: extras.has("restApi"),
    webhooks: extras.has("webhooks"),
    ami: extras.has("ami"),
    sip: extras.has("sip"),
    presence: extras.has("presence"),
    versionProbe,
  };
}

/** The names of the flags that are on, in declaration order. */
export function capabilityList(capabilities: ProviderCapabilities): string[] {
  return Object.entries(capabilities)
    .filter(([, on]) => on)
    .map(([name]) => name);
}
