// What the till sets going when it opens: the LAN server for the other
// stations, the card terminals (scanned now, every minute while the page is
// visible, and when it becomes visible again), the payment methods and the
// configured provider's terminal service.
import { useCallback, useEffect, useRef, useState } from "react";
import { OrderBroadcastService } from "../../services/lan/orderBroadcastService";
import {
  paymentMethodService,
  posTerminalScanner,
  terminalPaymentService,
  type DetectedTerminal,
} from "../../services/payments";
import type { RestaurantSettings } from "../../services/settings/restaurantSettings";

export const LAN_START_DELAY_MS = 500;
export const TERMINAL_SCAN_MS = 60_000;

export interface PosTerminals {
  terminals: DetectedTerminal[];
  selectedTerminal: DetectedTerminal | null;
  setSelectedTerminal: (terminal: DetectedTerminal) => void;
  scanning: boolean;
  rescan: () => void;
}

export function usePosStart(tenantId: string, settings: RestaurantSettings): PosTerminals {
  const [terminals, setTerminals] = useState<DetectedTerminal[]>([]);
  const [selectedTerminal, setSelectedTerminal] = useState<DetectedTerminal | null>(null);
  const [scanning, setScanning] = useState(false);
  const mounted = useRef(true);

  // The LAN server starts a moment after opening; a failure leaves the till working alone.
  useEffect(() => {
    if (tenantId === "") return;
    const timer = setTimeout(() => {
      OrderBroadcastService.getInstance("pos")
        .initialize()
        .catch(() => undefined);
    }, LAN_START_DELAY_MS);
    return () => clearTimeout(timer);
  }, [tenantId]);

  const scan = useCallback(async () => {
    const found = await posTerminalScanner.scanPOSTerminals().catch(() => [] as DetectedTerminal[]);
    if (!mounted.current) return;
    setScanning(false);
    setTerminals(found);
    setSelectedTerminal((current) => current ?? found.find((t) => t.status === "ready") ?? null);
  }, []);

  const rescan = useCallback(() => {
    setScanning(true);
    void scan();
  }, [scan]);

  useEffect(() => {
    mounted.current = true;
    void scan();
    const timer = setInterval(() => {
      if (document.visibilityState === "visible") void scan();
    }, TERMINAL_SCAN_MS);
    const onVisible = () => {
      if (document.visibilityState === "visible") void scan();
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      mounted.current = false;
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [scan]);

  // Methods and the provider's service follow the settings and the chosen terminal.
  // Keyed by the record's text: the settings poll answers a new object each time.
  const settingsText = JSON.stringify(settings);
  useEffect(() => {
    paymentMethodService.initializePaymentMethods();
    const record = JSON.parse(settingsText) as RestaurantSettings;
    const provider = String(record.terminalProvider ?? "");
    if (provider === "" || provider === "none") return;
    terminalPaymentService.initializeFromSettings(record, selectedTerminal).catch(() => undefined);
  }, [settingsText, selectedTerminal]);

  return { terminals, selectedTerminal, setSelectedTerminal, scanning, rescan };
}
