// The standard layout's header: the compact toolbar for counter stations and
// non-managers, else the full header with branch, welcome and head-office facts.
import { Suspense, useEffect, useState } from "react";
import { isInsideHost } from "../clients/host/bridge";
import { playNotificationSound } from "../clients/host/commands";
import { openCustomerMiniDisplay } from "../services/customer-screen/displayWindows";
import { useTranslation } from "../i18n/useTranslation";
import { getAvailablePanels, shellAccessGranted } from "../services/staff/accessRules";
import { LazyCommunicationStatusChip } from "../services/telephony/lazyCommunication";
import { FullscreenButton } from "./FullscreenButton";
import type { ShellState } from "./shellState";
import { compactToolbarScreens, navItem, roleLabel } from "./shellRules";
import { clearOperateHq, isOperatingHq } from "./headOffice";

function screenLabel(t: (key: string) => string, id: string): string {
  const item = navItem(id);
  return item ? t(item.labelKey) : id;
}

function MiniDisplayButton() {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      className="cvl-tool"
      onClick={() => void openCustomerMiniDisplay().catch(() => {})}
      title={t("shell.customerScreen")}
    >
      <span aria-hidden="true">📺</span>
      <span>{t("shell.customerScreen")}</span>
    </button>
  );
}

/** The compact toolbar; the POS screen may draw it itself. */
export function CompactToolbar({ shell }: { shell: ShellState }) {
  const { t } = useTranslation();
  const screens = compactToolbarScreens(shell.staff, shell.config);
  const showMini =
    shell.config.mode === "pos" || shell.currentScreen === "pos" || shell.currentScreen === "tables";
  return (
    <div className="cvl-toolbar" role="toolbar" aria-label={shell.config.title}>
      <span className="cvl-toolbar-title">
        <span aria-hidden="true">{shell.config.icon}</span> {shell.config.title}
      </span>
      <div className="cvl-toolbar-screens">
        {screens.map((id) => {
          const item = navItem(id);
          const current = shell.currentScreen === id;
          return (
            <button
              key={id}
              type="button"
              data-nav={id}
              className={"cvl-tool" + (current ? " cvl-tool--current" : "")}
              aria-current={current ? "page" : undefined}
              onClick={() => shell.navigate(id)}
            >
              {item && <span aria-hidden="true">{item.icon}</span>}
              <span>{screenLabel(t, id)}</span>
            </button>
          );
        })}
      </div>
      <span className="cvl-toolbar-separator" aria-hidden="true" />
      {showMini && <MiniDisplayButton />}
      {shellAccessGranted(shell.staff, "hardware") && (
        <button
          type="button"
          data-nav="hardware"
          className="cvl-tool"
          onClick={() => shell.navigate("hardware")}
        >
          <span aria-hidden="true">🖨️</span>
          <span>{t("nav.hardware")}</span>
        </button>
      )}
      <FullscreenButton
        className="cvl-tool"
        withLabel
        isFullscreen={shell.isFullscreen}
        onToggle={shell.toggleFullscreen}
      />
      <button type="button" className="cvl-tool cvl-tool--logout" onClick={shell.logout}>
        <span aria-hidden="true">⎋</span>
        <span>{t("shell.logout")}</span>
      </button>
      {shellAccessGranted(shell.staff, "settings") && (
        <Suspense fallback={null}>
          <LazyCommunicationStatusChip onOpen={() => shell.navigate("communication")} />
        </Suspense>
      )}
    </div>
  );
}

function useNarrowWindow(): boolean {
  const [narrow, setNarrow] = useState(() => window.innerWidth < 640);
  useEffect(() => {
    const onResize = () => setNarrow(window.innerWidth < 640);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return narrow;
}

export function FullHeader({ shell }: { shell: ShellState }) {
  const { t } = useTranslation();
  const narrow = useNarrowWindow();
  const { staff, tenant } = shell;
  const manager = staff.role === "Manager";
  const available = getAvailablePanels(staff);
  const showLabel = manager || (available.length <= 1 && staff.role !== "Waiter");
  const currentId = tenant.currentTenant?.id ?? "";
  const hqId = tenant.headquartersTenantId;
  const operating = hqId ? isOperatingHq(hqId) : false;
  const showHqButton = tenant.isHeadquarters && hqId !== null && (currentId !== hqId || operating);
  const showLogout = !manager || shell.config.mode === "pos";

  return (
    <header className="cvl-header">
      <div className="cvl-header-start">
        {tenant.availableTenants.length > 1 && (
          <label className="cvl-branch">
            <span className="cvl-visually-hidden">{t("shell.branch")}</span>
            <select value={currentId} onChange={(e) => tenant.switchTenant(e.target.value)}>
              {tenant.availableTenants.map((id) => (
                <option key={id} value={id}>
                  {tenant.tenantNames[id] ??
                    (id === currentId ? tenant.currentTenant?.name : undefined) ??
                    id}
                </option>
              ))}
            </select>
          </label>
        )}
        {showLabel && <h1 className="cvl-header-title">{screenLabel(t, shell.currentScreen)}</h1>}
      </div>
      <div className="cvl-header-end">
        <span className="cvl-welcome">
          <span className="cvl-welcome-word">{t("shell.welcome")}</span>
          <strong>{staff.name}</strong>
          <span className="cvl-role">{roleLabel(t, staff.role)}</span>
        </span>
        {showHqButton && (
          <button
            type="button"
            className="cvl-button cvl-button--ghost"
            onClick={() => {
              if (hqId) clearOperateHq(hqId);
              if (hqId && currentId !== hqId) tenant.switchTenant(hqId);
              else window.location.reload();
            }}
          >
            {t("shell.headOffice")}
          </button>
        )}
        {tenant.isMainBranchManager && (
          <span className="cvl-badge" title={t("shell.headOfficeHint")}>
            {t("shell.headOffice")}
          </span>
        )}
        <MiniDisplayButton />
        {shell.config.mode === "admin" && shellAccessGranted(staff, "communication") && (
          <Suspense fallback={null}>
            <LazyCommunicationStatusChip onOpen={() => shell.navigate("communication")} />
          </Suspense>
        )}
        {manager && (
          <button
            type="button"
            className="cvl-icon-button cvl-bell"
            title={t("shell.notifications")}
            aria-label={t("shell.notifications")}
            onClick={() => {
              if (isInsideHost()) playNotificationSound().catch(() => {});
            }}
          >
            <span aria-hidden="true">🔔</span>
            {shell.notifications.notifications.length > 0 && (
              <span className="cvl-bell-count">{shell.notifications.notifications.length}</span>
            )}
          </button>
        )}
        {showLogout && (
          <button type="button" className="cvl-button cvl-button--ghost" onClick={shell.logout}>
            {narrow ? t("shell.exit") : t("shell.logout")}
          </button>
        )}
      </div>
    </header>
  );
}
