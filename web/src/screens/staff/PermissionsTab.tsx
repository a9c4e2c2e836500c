// The permissions tab: what each member may open, and the dialog that sets a
// member's own panel permissions over the role's defaults.
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import type { Notify } from "../../services/notify/useNotifications";
import type { StaffMember, StaffPermissions } from "../../services/staff/staffApi";
import { useStaffMutations } from "../../services/staff/useStaffData";
import { grantedLabels, PERMISSION_PANELS, permissionsWith, roleLabel } from "./staffRules";

function PermissionsDialog({
  member,
  tenantId,
  onSaved,
  onClose,
  notify,
}: {
  member: StaffMember;
  tenantId: string;
  onSaved: () => void;
  onClose: () => void;
  notify: Notify;
}) {
  const { t } = useTranslation();
  const { updateStaffPermissions } = useStaffMutations(tenantId);
  const [flags, setFlags] = useState<StaffPermissions>(() => permissionsWith(member.permissions, {}));
  const [saving, setSaving] = useState(false);
  const save = async () => {
    setSaving(true);
    try {
      await updateStaffPermissions(member.id, flags);
      notify(t("staff.permissionsUpdated", { name: member.name }), "success");
      onSaved();
    } catch {
      notify(t("staff.permissionsFailed"), "error");
    } finally {
      setSaving(false);
    }
  };
  return (
    <div
      className="cvl-bo-overlay"
      role="dialog"
      aria-label={t("staff.permissionsTitle", { name: member.name })}
    >
      <div className="cvl-bo-dialog">
        <h3>{t("staff.permissionsTitle", { name: member.name })}</h3>
        <div className="cvl-staff-panels">
          {PERMISSION_PANELS.map((key) => (
            <label key={key} className="cvl-bo-check cvl-staff-panel">
              <input
                type="checkbox"
                name={key}
                checked={flags[key] === true}
                onChange={(e) => setFlags((f) => permissionsWith(f, { [key]: e.target.checked }))}
              />
              {t("staff.panels." + key)}
            </label>
          ))}
        </div>
        <div className="cvl-bo-row">
          <button type="button" className="cvl-bo-button cvl-bo-primary" disabled={saving} onClick={save}>
            {saving ? t("staff.saving") : t("staff.save")}
          </button>
          <button type="button" className="cvl-bo-button" onClick={onClose}>
            {t("staff.cancel")}
          </button>
        </div>
      </div>
    </div>
  );
}

export function PermissionsTab({
  staff,
  tenantId,
  refreshStaff,
  notify,
}: {
  staff: readonly StaffMember[];
  tenantId: string;
  refreshStaff: () => void;
  notify: Notify;
}) {
  const { t } = useTranslation();
  const [editingId, setEditingId] = useState<string | null>(null);
  const editing = staff.find((s) => s.id === editingId) ?? null;
  return (
    <>
      <div className="cvl-bo-cards">
        {staff.map((member) => {
          const granted = grantedLabels(member.permissions);
          return (
            <div key={member.id} className="cvl-bo-card" data-permissions={member.id}>
              <div className="cvl-bo-spread">
                <strong>{member.name}</strong>
                <span className="cvl-bo-badge cvl-staff-role">{roleLabel(t, member.role)}</span>
              </div>
              {granted.length > 0 ? (
                <div className="cvl-bo-row">
                  {granted.map((label) => (
                    <span key={label} className="cvl-bo-badge cvl-staff-flag">
                      {label}
                    </span>
                  ))}
                </div>
              ) : (
                <div className="cvl-bo-warning">
                  <strong>{t("staff.noPermissions")}</strong>
                  <div>{t("staff.noPermissionsHint")}</div>
                </div>
              )}
              <button
                type="button"
                className="cvl-bo-button cvl-bo-small"
                onClick={() => setEditingId(member.id)}
              >
                {t("staff.editPermissions")}
              </button>
            </div>
          );
        })}
      </div>
      {editing && (
        <PermissionsDialog
          member={editing}
          tenantId={tenantId}
          notify={notify}
          onClose={() => setEditingId(null)}
          onSaved={() => {
            setEditingId(null);
            refreshStaff();
          }}
        />
      )}
    </>
  );
}
