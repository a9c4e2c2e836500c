// The providers the communication service can run, in registration order; the
// first one is the default when none is named.
import type { TelephonyProvider } from "./types";

export class ProviderRegistry {
  private readonly providers = new Map<string, TelephonyProvider>();

  /** A second provider with the same id replaces the first in its place. */
  register(provider: TelephonyProvider): void {
    this.providers.set(provider.id, provider);
  }

  get(id: string): TelephonyProvider | undefined {
    return this.providers.get(id);
  }

  has(id: string): boolean {
    return this.providers.has(id);
  }

  list(): TelephonyProvider[] {
    return [...this.providers.values()];
  }

  first(): TelephonyProvider | undefined {
    return this.providers.values().next().value;
  }

  /** {id, label} of every provider, for pickers. */
  options(): { id: string; label: string }[] {
    return this.list().map((p) => ({ id: p.id, label: p.displayName }));
  }
}
