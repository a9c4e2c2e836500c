// The shell's head-office view: the dashboard over the account's branches.
import { useTranslation } from "../i18n/useTranslation";
import { HeadOfficeDashboard } from "../screens/head-office/HeadOfficeDashboard";
import { branchList } from "../screens/head-office/headOfficeRules";
import { setOperateHq } from "./headOffice";
import type { ShellState } from "./shellState";

/** `onOperating` lets the shell show the head-office tenant's own screens once the flag is set. */
export function HeadOfficeView({ shell, onOperating }: { shell: ShellState; onOperating(): void }) {
  const { t } = useTranslation();
  const { tenant } = shell;
  const headOfficeId = tenant.headquartersTenantId ?? "";
  return (
    <HeadOfficeDashboard
      headOfficeId={headOfficeId}
      accountName={tenant.tenantNames[headOfficeId] ?? tenant.currentTenant?.name ?? ""}
      staffName={shell.staff.name}
      branches={branchList(
        headOfficeId,
        tenant.availableTenants,
        tenant.tenantNames,
        t("headOffice.mainRestaurant"),
      )}
      onOpenBranch={tenant.switchTenant}
      onOperateHeadOffice={() => {
        setOperateHq(headOfficeId);
        onOperating();
      }}
      onLogout={shell.logout}
      live={tenant.sessionLive}
    />
  );
}
