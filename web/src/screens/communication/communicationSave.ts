// Saving, exporting and importing the station's communication settings.
import { isInsideHost } from "../../clients/host/bridge";
import { saveOrDownload } from "../../clients/host/saveDialog";
import type { Notify } from "../../services/notify/useNotifications";
import { mergeRestaurantSettingsLocal } from "../../services/settings/settingsMirror";
import type { CommunicationService } from "../../services/telephony/communicationService";
import type { CommunicationSettings } from "../../services/telephony/types";

/** The settings mirror learns whether caller ID is on and with which provider. */
export function mirrorCommunication(enabled: boolean, providerId: string): void {
  mergeRestaurantSettingsLocal({ communicationEnabled: enabled, communicationProviderId: providerId });
}

/** The screen's save: the service applies (and starts the provider), the mirror follows, a notice says so. */
export async function saveCommunicationSettings(
  service: CommunicationService,
  settings: CommunicationSettings,
  notify: Notify | undefined,
  savedText: string,
): Promise<CommunicationSettings> {
  const applied = await service.applySettings(settings);
  mirrorCommunication(settings.enableCallerId, settings.providerId);
  notify?.(savedText, "success");
  return applied;
}

export function exportFileName(now: number = Date.now()): string {
  return "cvl-communication-config-" + now + ".json";
}

/** False when the station's save dialog was cancelled. */
export async function exportSettings(service: CommunicationService): Promise<boolean> {
  const data = service.configService.exportConfiguration(service.getSettings());
  const written = await saveOrDownload({
    defaultPath: exportFileName(),
    filters: [{ name: "JSON", extensions: ["json"] }],
    contents: JSON.stringify(data, null, 2),
    mimeType: "application/json",
  });
  return written || !isInsideHost();
}

export type ImportOutcome =
  { ok: false; message: string } | { ok: true; settings: CommunicationSettings; warnings: string[] };

/** Reads a chosen file's text and applies what it holds. */
export async function importSettings(
  service: CommunicationService,
  fileText: string,
): Promise<ImportOutcome> {
  let parsed: unknown;
  try {
    parsed = JSON.parse(fileText);
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message : String(error) };
  }
  const result = service.configService.parseImport(parsed);
  if (!result.ok) return { ok: false, message: result.error || "" };
  const settings = await service.applySettings(result.settings);
  return { ok: true, settings, warnings: result.warnings.map((w) => w.message) };
}

/** The dashboard's "Test Connection": the stored configuration of the chosen provider. */
export async function testStoredConnection(
  service: CommunicationService,
  notify: Notify,
  t: (key: string) => string,
): Promise<boolean | null> {
  const settings = service.getSettings();
  const id = settings.providerId;
  if (!id) {
    notify(t("communication.screen.selectProviderInSettings"), "warning");
    return null;
  }
  const result = await service.configService.testConnection(
    id,
    service.configService.getProviderConfig(settings, id),
  );
  notify(result.message, result.ok ? "success" : "error");
  return result.ok;
}
