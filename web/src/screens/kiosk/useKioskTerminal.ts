// The kiosk's card terminals: the configured provider's terminal service,
// and in the host the detected terminals, scanned at once and every 10 s.
import { useEffect, useMemo, useRef, useState } from "react";
import { isInsideHost } from "../../clients/host/bridge";
import type { DetectedTerminal } from "../../services/payments";
import type { RestaurantSettings } from "../../services/settings/restaurantSettings";
import { TERMINAL_SCAN_MS } from "./kioskOrder";
import type { KioskPaymentServices, ProviderTerminal } from "./kioskPayment";
import { kioskPaymentBackend } from "./kioskPaymentBackend";

export interface KioskTerminalState {
  inHost: boolean;
  selectedTerminal: DetectedTerminal | null;
  services: KioskPaymentServices;
}

export function useKioskTerminal(settings: RestaurantSettings): KioskTerminalState {
  const inHost = isInsideHost();
  const [selected, setSelected] = useState<DetectedTerminal | null>(null);
  const [provider, setProvider] = useState<ProviderTerminal | null>(null);
  const settingUp = useRef<Promise<ProviderTerminal | null>>(undefined);

  // Scanning keeps the list fresh; the first ready terminal is chosen when none is.
  useEffect(() => {
    if (!inHost) return;
    let stopped = false;
    kioskPaymentBackend.initializePaymentMethods();
    const scan = async () => {
      const found = await kioskPaymentBackend.scanTerminals().catch(() => []);
      if (stopped) return;
      setSelected((current) => current ?? found.find((t) => t.status === "ready") ?? null);
    };
    void scan();
    const timer = setInterval(() => void scan(), TERMINAL_SCAN_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [inHost]);

  // The provider's own service, set up again when the settings or the chosen terminal change.
  // Keyed by the record's text: the settings poll answers a new object each time.
  const settingsText = JSON.stringify(settings);
  useEffect(() => {
    let current = true;
    const record = JSON.parse(settingsText) as RestaurantSettings;
    const name = String(record.terminalProvider ?? "");
    const wanted =
      name === "" || name === "none"
        ? Promise.resolve(null)
        : kioskPaymentBackend.providerTerminal(record, selected);
    settingUp.current = wanted;
    void wanted.then((p) => {
      if (current) setProvider(p);
    });
    return () => {
      current = false;
    };
  }, [settingsText, selected]);

  const services = useMemo<KioskPaymentServices>(
    () => ({
      provider,
      settingUp: () => settingUp.current,
      hasDetectedTerminal: inHost && selected !== null,
      chargeDetected: (amount, orderId) =>
        selected
          ? kioskPaymentBackend.chargeDetected(selected, amount, orderId)
          : Promise.resolve({ success: false, error: "Terminal payment failed" }),
      createCardIntent: (amount, orderId) => kioskPaymentBackend.createCardIntent(amount, orderId),
    }),
    [provider, inHost, selected],
  );
  return { inHost, selectedTerminal: selected, services };
}
