// The Manager's sidebar: the enabled navigation items (refused ones disabled),
// the setup tour and support, the staff member and the version.
import { useTranslation } from "../i18n/useTranslation";
import { productName } from "./stationPackage";
import type { ShellState } from "./shellState";
import { roleLabel, sidebarItems } from "./shellRules";

export interface SidebarHelp {
  openTour?: () => void;
  openSupport?: () => void;
}

export function Sidebar({ shell, help }: { shell: ShellState; help?: SidebarHelp }) {
  const { t } = useTranslation();
  const open = shell.sidebarOpen;
  return (
    <nav className={"cvl-sidebar" + (open ? "" : " cvl-sidebar--narrow")} aria-label={productName()}>
      <div className="cvl-sidebar-brand">
        <span className="cvl-logo" aria-hidden="true">
          C
        </span>
        {open && <span className="cvl-sidebar-product">{productName()}</span>}
        <button
          type="button"
          className="cvl-sidebar-collapse"
          onClick={() => shell.setSidebarOpen(!open)}
          aria-label={open ? t("shell.collapse") : t("shell.expand")}
          title={open ? t("shell.collapse") : t("shell.expand")}
        >
          {open ? "«" : "»"}
        </button>
      </div>
      <ul className="cvl-nav">
        {sidebarItems(shell.staff, shell.config.mode).map(({ item, granted }) => {
          const label = t(item.labelKey);
          const current = shell.currentScreen === item.id;
          return (
            <li key={item.id}>
              <button
                type="button"
                className={"cvl-nav-item" + (current ? " cvl-nav-item--current" : "")}
                data-nav={item.id}
                disabled={!granted}
                title={granted ? label : t("shell.navNoPermission")}
                aria-current={current ? "page" : undefined}
                style={{ ["--cvl-nav-colour" as string]: item.colour }}
                onClick={() => shell.navigate(item.id)}
              >
                <span className="cvl-nav-icon" aria-hidden="true">
                  {item.icon}
                </span>
                {open && <span className="cvl-nav-label">{label}</span>}
              </button>
            </li>
          );
        })}
      </ul>
      <div className="cvl-sidebar-footer">
        {open && (
          <div className="cvl-sidebar-staff">
            <span className="cvl-avatar" aria-hidden="true">
              {shell.staff.name.slice(0, 1).toUpperCase() || "?"}
            </span>
            <span>
              <strong>{shell.staff.name}</strong>
              <small>{roleLabel(t, shell.staff.role)}</small>
            </span>
          </div>
        )}
        {help?.openTour && (
          <button
            type="button"
            className="cvl-button cvl-button--ghost cvl-logout cvl-sidebar-tour"
            onClick={help.openTour}
            aria-label={t("help.tour")}
          >
            <span aria-hidden="true">✓</span>
            {open && <span>{t("help.tour")}</span>}
          </button>
        )}
        {help?.openSupport && (
          <button
            type="button"
            className="cvl-button cvl-button--ghost cvl-logout cvl-sidebar-support"
            onClick={help.openSupport}
            aria-label={t("help.support")}
          >
            <span aria-hidden="true">?</span>
            {open && <span>{t("help.support")}</span>}
          </button>
        )}
        <button
          type="button"
          className="cvl-button cvl-button--ghost cvl-logout"
          onClick={shell.logout}
          aria-label={t("shell.logout")}
        >
          <span aria-hidden="true">⎋</span>
          {open && <span>{t("shell.logout")}</span>}
        </button>
        {open && (
          <p className="cvl-sidebar-version">
            {"Corvella v" + shell.version}
            <br />
            {t("shell.tagline")}
          </p>
        )}
      </div>
    </nav>
  );
}
