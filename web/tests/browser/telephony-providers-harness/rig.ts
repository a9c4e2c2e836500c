// The providers and the communication service's provider manager, wired to a
// hub whose events the test reads.
import { CallEventHub } from "../../../src/services/telephony/callEventHub";
import { ProviderManager } from "../../../src/services/telephony/providerManager";
import { ProviderConfigService } from "../../../src/services/telephony/providers/configService";
import { ProviderRegistry } from "../../../src/services/telephony/providers/registry";
import { createWebApiProviders } from "../../../src/services/telephony/providers/webApi/webApiProvider";
import { ServiceLog } from "../../../src/services/telephony/serviceLog";
import type { CallEvent } from "../../../src/services/telephony/types";

export function rig() {
  const log = new ServiceLog();
  const registry = new ProviderRegistry();
  for (const provider of createWebApiProviders({ log })) registry.register(provider);
  const hub = new CallEventHub();
  const statuses: string[] = [];
  const errors: string[] = [];
  const calls: CallEvent[] = [];
  hub.onProviderStatus((e) => statuses.push(e.providerId + ":" + e.status));
  hub.onProviderError((e) => errors.push(e.message));
  hub.onIncomingCall((e) => calls.push(e));
  const manager = new ProviderManager({ registry, hub, log, random: () => 0.5 });
  const config = new ProviderConfigService({ registry, log });
  return { registry, manager, config, statuses, errors, calls, log };
}
