// The cash-drawer tab: whether the drawer's printer answers, opening it
// (with a reason when done by hand), marking it closed, and the recent
// openings. The host cannot tell whether the drawer is open, so that state
// is only what staff marked.
import { useContext, useState } from "react";
import { usePolledQuery } from "../../clients/cloud/usePolledQuery";
import { isInsideHost } from "../../clients/host/bridge";
import { checkHardwareStatus, openCashDrawer } from "../../clients/host/commands";
import { useTranslation } from "../../i18n/useTranslation";
import { isNetworkPrinterPort } from "../../services/payments/printerPorts";
import { StaffContext } from "../../services/staff/staffContext";
import {
  addDrawerEvent,
  drawerReceiptPort,
  HISTORY_SHOWN,
  readDrawerHistory,
  type DrawerEvent,
  type DrawerEventType,
} from "./cashDrawer";
import { FlashLine } from "./FlashLine";
import { hostErrorText, useFlashMessage } from "./useFlashMessage";

export const DRAWER_POLL_MS = 10000;
export const DRAWER_STATUS_KEY = "hardware:drawer-status";

async function drawerReachable(): Promise<boolean> {
  const status = await checkHardwareStatus();
  return status?.cash_drawer?.connected === true || status?.printer?.connected === true;
}

export function CashDrawerPanel() {
  const { t } = useTranslation();
  const inHost = isInsideHost();
  const staff = useContext(StaffContext)?.currentStaff?.name || "Staff";
  const reachable = usePolledQuery(DRAWER_STATUS_KEY, drawerReachable, {
    intervalMs: DRAWER_POLL_MS,
    enabled: inHost,
  });
  const [openedHere, setOpenedHere] = useState(false);
  const [markedOpen, setMarkedOpen] = useState(false);
  const [history, setHistory] = useState<DrawerEvent[]>(readDrawerHistory);
  const [asking, setAsking] = useState(false);
  const [reason, setReason] = useState("");
  const [busy, setBusy] = useState(false);
  const { message, show } = useFlashMessage();

  const port = drawerReceiptPort();
  const ready = openedHere || (reachable.error === null && reachable.data === true);

  const record = (type: DrawerEventType, why: string) => setHistory(addDrawerEvent(type, why, staff));

  const open = async (manualReason?: string) => {
    if (!inHost) return show(t("hardware.needDesktopApp"), false);
    const current = drawerReceiptPort();
    // The drawer hangs off the receipt printer's RJ11 jack: a network printer cannot kick it.
    if (isNetworkPrinterPort(current)) return show(t("hardware.drawerNeedsUsbReceipt"), false);
    setBusy(true);
    try {
      await openCashDrawer(current ? { printerPort: current } : {});
      setOpenedHere(true);
      setMarkedOpen(true);
      if (manualReason) record("manual_open", manualReason);
      else record("open", "");
      show(t("hardware.drawerOpened") + (current ? " (" + current + ")" : ""), true);
    } catch (e) {
      show(hostErrorText(e) ?? t("hardware.drawerFailed"), false);
    } finally {
      setBusy(false);
    }
  };

  const confirmManual = () => {
    const why = reason.trim() || t("hardware.manualOpen");
    setAsking(false);
    setReason("");
    void open(why);
  };

  const close = () => {
    record("close", "");
    setMarkedOpen(false);
  };

  return (
    <div className="cvl-hw-drawer">
      <div className="cvl-bo-card cvl-hw-drawer-state">
        <div className="cvl-bo-spread">
          <h3>{t("hardware.cashDrawer")}</h3>
          <span className="cvl-bo-row">
            <span className={"cvl-bo-badge" + (ready ? "" : " cvl-bo-badge-off")} data-drawer-ready={ready}>
              {ready ? t("hardware.drawerReady") : t("hardware.drawerMissing")}
            </span>
            <span className={"cvl-bo-badge" + (markedOpen ? " cvl-bo-badge-warn" : "")}>
              {markedOpen ? t("hardware.drawerIsOpen") : t("hardware.drawerIsClosed")}
            </span>
          </span>
        </div>
        <p className="cvl-hw-port">
          {port !== "" ? t("hardware.receiptPort", { port }) : t("hardware.portHint")}
        </p>
        <p className="cvl-bo-warning cvl-hw-power">{t("hardware.powerReminder")}</p>
        <div className="cvl-bo-row">
          <button
            type="button"
            className="cvl-bo-button cvl-bo-primary"
            disabled={busy}
            onClick={() => void open()}
          >
            {t("hardware.openDrawer")}
          </button>
          <button type="button" className="cvl-bo-button" disabled={busy} onClick={() => setAsking(true)}>
            {t("hardware.manualOpen")}
          </button>
          {markedOpen ? (
            <button type="button" className="cvl-bo-button" onClick={close}>
              {t("hardware.markClosed")}
            </button>
          ) : null}
        </div>
        {asking ? (
          <div className="cvl-bo-row cvl-hw-reason">
            <label className="cvl-bo-field cvl-bo-grow">
              <span>{t("hardware.reason")}</span>
              <input
                value={reason}
                placeholder={t("hardware.manualOpen")}
                onChange={(e) => setReason(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") confirmManual();
                }}
              />
            </label>
            <button
              type="button"
              className="cvl-bo-button cvl-bo-primary"
              disabled={busy}
              onClick={confirmManual}
            >
              {t("hardware.openDrawer")}
            </button>
            <button type="button" className="cvl-bo-button" onClick={() => setAsking(false)}>
              {t("hardware.cancel")}
            </button>
          </div>
        ) : null}
        <FlashLine message={message} />
      </div>
      <section className="cvl-bo-section">
        <h3>{t("hardware.history")}</h3>
        {history.length === 0 ? (
          <p className="cvl-bo-muted">{t("hardware.noHistory")}</p>
        ) : (
          <table className="cvl-bo-table cvl-hw-history">
            <tbody>
              {history.slice(0, HISTORY_SHOWN).map((e) => (
                <tr key={e.id + e.type} data-type={e.type}>
                  <td>{t("hardware.types." + e.type)}</td>
                  <td>{e.reason}</td>
                  <td>{e.staff}</td>
                  <td className="cvl-bo-muted">{new Date(e.timestamp).toLocaleString()}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
    </div>
  );
}
