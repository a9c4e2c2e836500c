// The page's one provider registry, filled at load with every built-in
// provider (Generic SIP first, the default when none is named), and the
// configuration service over it.
import { ProviderConfigService } from "./configService";
import { ProviderRegistry } from "./registry";
import { GenericSipProvider } from "./sip/genericSipProvider";
import type { TelephonyProvider } from "./types";
import { createWebApiProviders } from "./webApi/webApiProvider";

/** Generic SIP, 3CX, RingCentral, BT Cloud Voice, Gamma, Asterisk, FreePBX. */
export function createBuiltInProviders(): TelephonyProvider[] {
  return [new GenericSipProvider(), ...createWebApiProviders()];
}

export const providerRegistry = new ProviderRegistry();
for (const provider of createBuiltInProviders()) providerRegistry.register(provider);

export const providerConfigService = new ProviderConfigService({ registry: providerRegistry });

/** Providers that need the host's sockets (the SIP agent, the AMI line): none works in a plain browser. */
export const STATION_ONLY_PROVIDERS: readonly string[] = ["generic_sip", "asterisk", "freepbx"];

/** The dictionary key of a provider's one-line description for pickers. */
export function providerDescriptionKey(providerId: string): string {
  return "telephonyProviders.description." + providerId;
}

export { ProviderRegistry } from "./registry";
export {
  ProviderConfigService,
  SECRET_PLACEHOLDER,
  TEST_MESSAGES,
  type ConfigurationExport,
  type ImportResult,
  type SaveResult,
  type SecretCodec,
  type SettingsStorage,
  type TestResult,
} from "./configService";
export type { FieldError } from "./validation";
export type {
  ProviderCapabilities,
  ProviderDiagnostics,
  ProviderField,
  ProviderSchema,
  ProviderVersion,
  TelephonyProvider,
} from "./types";
