// Which branch managers may open the head-office panel: one switch each.
import { useTranslation } from "../../i18n/useTranslation";
import type { BranchAccessList } from "./useBranchAccessList";

export function AccessTab({ access }: { access: BranchAccessList }) {
  const { t } = useTranslation();
  const { rows, notice, locked, flip } = access;
  return (
    <div className="cvl-hq-tab" data-tab="access">
      <p className="cvl-hq-lead">{t("headOffice.accessLead")}</p>
      {notice === "saved" && <p className="cvl-hq-saved">{t("headOffice.saved")}</p>}
      {notice === "unavailable" && <p className="cvl-bo-warning">{t("headOffice.accessUnavailable")}</p>}
      {rows === null ? (
        <p className="cvl-bo-muted">{t("headOffice.loading")}</p>
      ) : rows.length === 0 ? (
        <p className="cvl-bo-muted">{t("headOffice.noManagers")}</p>
      ) : (
        <ul className="cvl-hq-access">
          {rows.map((row) => (
            <li key={row.staffId} className="cvl-bo-card cvl-bo-spread" data-staff={row.staffId}>
              <div>
                <strong>{row.name}</strong>
                <div className="cvl-bo-muted">
                  {t("headOffice.ownBranch")}: {row.homeName}
                </div>
              </div>
              <label className="cvl-bo-check">
                <input
                  type="checkbox"
                  role="switch"
                  checked={row.canAccessHeadquarters}
                  disabled={locked}
                  onChange={() => void flip(row)}
                />
                {t("headOffice.canOpenHeadOffice")}
              </label>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
