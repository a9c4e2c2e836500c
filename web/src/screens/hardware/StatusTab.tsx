// The status tab: is the receipt printer there, can the drawer be kicked,
// and how the station is doing (cloud, hub, outbox, print queue, …).
import { useCallback, useEffect, useRef, useState } from "react";
import { usePolledQuery } from "../../clients/cloud/usePolledQuery";
import { isInsideHost } from "../../clients/host/bridge";
import {
  checkHardwareStatus,
  openCashDrawer,
  printTestPage,
  type HardwareDevice,
  type HardwareStatus,
} from "../../clients/host/commands";
import { useTranslation } from "../../i18n/useTranslation";
import { statusDrawerPort, testPagePort } from "./cashDrawer";
import {
  collectPosHealth,
  memoryLevel,
  relativeTimeLabel,
  sessionHealth,
  type HealthItem,
  type HealthLevel,
  type PosHealthSnapshot,
} from "./posHealth";
import { FlashLine } from "./FlashLine";
import { hostErrorText, useFlashMessage } from "./useFlashMessage";

export const HEALTH_INTERVAL_MS = 60000;
export const HEALTH_KEY = "hardware:health";

type Check = "quick" | "full";

function DeviceCard({
  device,
  fallbackName,
  action,
  onAction,
  busy,
}: {
  device: HardwareDevice | undefined;
  fallbackName: string;
  action: string;
  onAction: () => void;
  busy: boolean;
}) {
  const { t } = useTranslation();
  const connected = device?.connected === true;
  const status = device?.status ?? "disconnected";
  const state =
    (connected ? t("hardware.connected") : t("hardware.notDetected")) +
    (device?.connection ? " · " + device.connection : "");
  return (
    <div className="cvl-bo-card cvl-hw-device" data-connected={connected}>
      <div className="cvl-bo-spread">
        <h3>{deviceName(device?.name, fallbackName)}</h3>
        <span className={"cvl-bo-badge" + (status === "ready" ? "" : " cvl-bo-badge-off")}>
          {t("hardware.statuses." + status)}
        </span>
      </div>
      <div className="cvl-bo-muted">{state}</div>
      <button type="button" className="cvl-bo-button" disabled={busy} onClick={onAction}>
        {action}
      </button>
    </div>
  );
}

// The names the host gives a device it knows nothing more about; the card
// shows them in the interface language.
const HOST_GENERIC_NAMES = ["Printer", "Receipt Printer", "Cash Drawer"];

function deviceName(name: string | undefined, fallbackName: string): string {
  return !name || HOST_GENERIC_NAMES.includes(name) ? fallbackName : name;
}

function HealthRow({ name, item, text }: { name: string; item?: HealthItem; text?: string }) {
  const level: HealthLevel = item?.level ?? "ok";
  return (
    <div className="cvl-hw-health-row" data-level={level}>
      <span className="cvl-hw-dot" aria-hidden="true" />
      <span className="cvl-hw-health-name">{name}</span>
      <span className="cvl-hw-health-value">{text ?? item?.label}</span>
    </div>
  );
}

function HealthSummary({ health }: { health: PosHealthSnapshot | undefined }) {
  const { t } = useTranslation();
  if (!health) return null;
  const f = (k: string) => t("hardware.fields." + k);
  const memory = health.memoryMb === null ? "n/a" : t("hardware.memoryMb", { n: health.memoryMb });
  return (
    <section className="cvl-bo-section cvl-hw-health" aria-label={t("hardware.health")}>
      <div className="cvl-bo-spread">
        <h3>{t("hardware.health")}</h3>
        <span className="cvl-bo-muted">
          {t("hardware.sampledAt", { time: new Date(health.sampledAt).toLocaleTimeString() })}
        </span>
      </div>
      <div className="cvl-hw-health-grid">
        <HealthRow name={f("backend")} item={health.backend} />
        <HealthRow name={f("signalR")} item={health.signalR} />
        <HealthRow name={f("localDb")} item={health.localDb} />
        <HealthRow name={f("outbox")} item={health.outbox} />
        <HealthRow name={f("printQueue")} item={health.printQueue} />
        <HealthRow name={f("payment")} item={health.paymentAdapter} />
        <HealthRow name={f("session")} item={sessionHealth()} />
        <HealthRow name={f("memory")} item={{ level: memoryLevel(health.memoryMb), label: memory }} />
        <HealthRow name={f("uptime")} text={health.uptimeLabel} />
        <HealthRow name={f("lastSync")} text={relativeTimeLabel(health.lastSuccessfulSyncAt)} />
        <HealthRow name={f("lastPrint")} text={relativeTimeLabel(health.lastSuccessfulPrintAt)} />
        <HealthRow name={f("version")} text={health.appVersion} />
      </div>
    </section>
  );
}

export function StatusTab() {
  const { t } = useTranslation();
  const [status, setStatus] = useState<HardwareStatus | null>(null);
  const [checking, setChecking] = useState<Check | null>(null);
  const [acting, setActing] = useState(false);
  const running = useRef(false);
  const { message, show } = useFlashMessage();
  const health = usePolledQuery(HEALTH_KEY, () => collectPosHealth(), { intervalMs: HEALTH_INTERVAL_MS });

  // One check at a time: a tap while one runs is dropped, not queued.
  const check = useCallback(
    async (kind: Check) => {
      if (running.current) return;
      if (!isInsideHost()) return show(t("hardware.needDesktopApp"), false);
      running.current = true;
      setChecking(kind);
      try {
        setStatus(await checkHardwareStatus({ full: kind === "full" }));
      } catch {
        show(t("hardware.checkFailed"), false);
      } finally {
        running.current = false;
        setChecking(null);
      }
    },
    [show, t],
  );

  // A quick check once the tab has opened; later checks come from the buttons.
  const opened = useRef(false);
  useEffect(() => {
    if (opened.current) return;
    opened.current = true;
    void Promise.resolve().then(() => check("quick"));
  }, [check]);

  const testPrint = async () => {
    if (!isInsideHost()) return show(t("hardware.needDesktopApp"), false);
    const port = testPagePort();
    setActing(true);
    try {
      await printTestPage({ printerPort: port });
      show(t("hardware.testSent", { port }), true);
    } catch (e) {
      show(hostErrorText(e) ?? t("hardware.testFailed"), false);
    } finally {
      setActing(false);
    }
    void check("quick");
  };

  const kickDrawer = async () => {
    if (!isInsideHost()) return show(t("hardware.needDesktopApp"), false);
    const port = statusDrawerPort();
    setActing(true);
    try {
      await openCashDrawer(port ? { printerPort: port } : {});
      show(t("hardware.drawerOpened"), true);
      void check("quick");
    } catch (e) {
      show(hostErrorText(e) ?? t("hardware.drawerFailed"), false);
    } finally {
      setActing(false);
    }
  };

  return (
    <div className="cvl-hw-status">
      <div className="cvl-bo-toolbar">
        <button
          type="button"
          className="cvl-bo-button cvl-bo-primary"
          disabled={checking !== null}
          onClick={() => void check("full")}
        >
          {checking === "full" ? <span className="cvl-spinner cvl-hw-spinner" aria-hidden="true" /> : null}
          {checking === "full" ? t("hardware.checking") : t("hardware.refresh")}
        </button>
      </div>
      <FlashLine message={message} />
      <div className="cvl-bo-cards">
        <DeviceCard
          device={status?.printer}
          fallbackName={t("hardware.printer")}
          action={t("hardware.testPrint")}
          onAction={() => void testPrint()}
          busy={acting}
        />
        <DeviceCard
          device={status?.cash_drawer}
          fallbackName={t("hardware.cashDrawer")}
          action={t("hardware.openDrawer")}
          onAction={() => void kickDrawer()}
          busy={acting}
        />
      </div>
      <HealthSummary health={health.data} />
    </div>
  );
}
