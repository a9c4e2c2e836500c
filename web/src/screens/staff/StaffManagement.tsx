// The staff screen: the restaurant's staff accounts, today's schedule, the
// shift manager and the members' own panel permissions, kept on the cloud.
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import type { Notify } from "../../services/notify/useNotifications";
import { BackOfficeTabs } from "../../ui/BackOfficeTabs";
import "../../ui/styles/backOffice.css";
import { useStaffMembers, useStaffShifts } from "../../services/staff/useStaffData";
import { useTenant } from "../../services/tenant/tenantContext";
import { PermissionsTab } from "./PermissionsTab";
import { ShiftManagerTab, TodaySchedule } from "./ShiftTabs";
import { StaffListTab } from "./StaffListTab";
import { headerFigures, todayYmd } from "./staffRules";
import "./staff.css";

type Tab = "staff" | "shifts" | "shift-manager" | "permissions";
const TABS: readonly Tab[] = ["staff", "shifts", "shift-manager", "permissions"];

const quiet: Notify = () => undefined;

export default function StaffManagement({ onNotification }: { onNotification?: Notify }) {
  const { t } = useTranslation();
  const { tenantId } = useTenant();
  const notify = onNotification ?? quiet;
  const [tab, setTab] = useState<Tab>("staff");
  // Read on every render, so a station left open past midnight moves to the new day.
  const today = todayYmd();
  const { staff, loading, refreshStaff } = useStaffMembers(tenantId);
  const { shifts: todaysShifts, refreshShifts } = useStaffShifts(tenantId, today);
  const figures = headerFigures(staff, todaysShifts);

  return (
    <div className="cvl-bo cvl-staff" data-screen="staff">
      <div className="cvl-bo-spread">
        <div>
          <h2>{t("staff.title")}</h2>
          <div className="cvl-bo-muted">{t("staff.subtitle")}</div>
        </div>
      </div>
      <div className="cvl-bo-figures">
        <div className="cvl-bo-figure" data-figure="active">
          <span className="cvl-bo-muted">{t("staff.activeStaff")}</span>
          <strong>{figures.active}</strong>
        </div>
        <div className="cvl-bo-figure" data-figure="scheduled">
          <span className="cvl-bo-muted">{t("staff.scheduledToday")}</span>
          <strong>{figures.scheduledToday}</strong>
        </div>
        <div className="cvl-bo-figure" data-figure="rating">
          <span className="cvl-bo-muted">{t("staff.averageRating")}</span>
          <strong>★ {figures.averageRating}</strong>
        </div>
      </div>
      <BackOfficeTabs tabs={TABS} current={tab} onChoose={setTab} label={(name) => t("staff.tabs." + name)} />
      {loading && staff.length === 0 ? (
        <p className="cvl-bo-muted" role="status">
          {t("staff.loading")}
        </p>
      ) : tab === "staff" ? (
        <StaffListTab staff={staff} tenantId={tenantId} refreshStaff={refreshStaff} notify={notify} />
      ) : tab === "shifts" ? (
        <TodaySchedule shifts={todaysShifts} />
      ) : tab === "shift-manager" ? (
        <ShiftManagerTab
          staff={staff}
          tenantId={tenantId}
          initialDate={today}
          onChanged={refreshShifts}
          notify={notify}
        />
      ) : (
        <PermissionsTab staff={staff} tenantId={tenantId} refreshStaff={refreshStaff} notify={notify} />
      )}
    </div>
  );
}
