// The page's one provider registry, filled at load with every built-in
// provider (Generic SIP first, the default when none is named).
import { ProviderRegistry } from "./registry";

export const providerRegistry = new ProviderRegistry();

export { ProviderRegistry } from "./registry";
export { ProviderConfigService, type SecretCodec, type SettingsStorage } from "./configService";
export type { ProviderCapabilities, ProviderField, ProviderSchema, TelephonyProvider } from "./types";
