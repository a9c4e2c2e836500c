// The staff tab: the searchable list of accounts with their cards, the role
// guide, the add and edit form, and the details dialog with the delete.
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import type { Notify } from "../../services/notify/useNotifications";
import { formatMoney } from "../../lib/round2";
import { useDebouncedValue } from "../../lib/useDebouncedValue";
import { STAFF_ROLES, STAFF_STATUSES, type StaffMember } from "../../services/staff/staffApi";
import { useStaffMutations } from "../../services/staff/useStaffData";
import { AmountField } from "../../ui/AmountField";
import { ConfirmDialog } from "./ConfirmDialog";
import {
  ALL,
  canSaveNew,
  editRequest,
  emptyStaffForm,
  filterStaff,
  formOf,
  initials,
  messageText,
  newStaffRequest,
  roleLabel,
  saveErrorMessage,
  SALARY_RULE,
  withRole,
  type StaffForm,
} from "./staffRules";

/** The seven roles, and a member's own role when the station does not know it. */
function rolesWith(role: string): string[] {
  return (STAFF_ROLES as readonly string[]).includes(role) ? [...STAFF_ROLES] : [...STAFF_ROLES, role];
}

function StaffCard({ member, onOpen }: { member: StaffMember; onOpen: () => void }) {
  const { t } = useTranslation();
  return (
    <button type="button" className="cvl-bo-card cvl-staff-card" data-staff={member.id} onClick={onOpen}>
      <div className="cvl-bo-row">
        <span className="cvl-staff-initials" aria-hidden="true">
          {initials(member.name)}
        </span>
        <div className="cvl-staff-who">
          <strong className="cvl-bo-clip" title={member.name}>
            {member.name}
          </strong>
          <div className="cvl-bo-row">
            <span className="cvl-bo-badge cvl-staff-role">{roleLabel(t, member.role)}</span>
            <span
              className={
                "cvl-bo-badge" +
                (member.status === "inactive"
                  ? " cvl-bo-badge-off"
                  : member.status === "on-break"
                    ? " cvl-bo-badge-warn"
                    : "")
              }
            >
              {t("staff.statuses." + member.status)}
            </span>
          </div>
        </div>
      </div>
      <div className="cvl-bo-muted">{member.email}</div>
      {member.phone && <div className="cvl-bo-muted">{member.phone}</div>}
      {member.hireDate && (
        <div className="cvl-bo-muted">{t("staff.hired", { date: member.hireDate.slice(0, 10) })}</div>
      )}
      <div className="cvl-bo-spread">
        <span className="cvl-bo-price">{t("staff.perHour", { amount: formatMoney(member.salary) })}</span>
        <span>★ {t("staff.rating", { rating: member.rating.toFixed(1) })}</span>
      </div>
      {member.averageServiceRating !== undefined && (
        <div className="cvl-bo-muted">
          {t("staff.serviceRating", {
            rating: member.averageServiceRating.toFixed(1),
            count: member.totalFeedbacks ?? 0,
          })}
        </div>
      )}
    </button>
  );
}

function StaffFormDialog({
  original,
  tenantId,
  onSaved,
  onClose,
  notify,
}: {
  original: StaffMember | null;
  tenantId: string;
  onSaved: () => void;
  onClose: () => void;
  notify: Notify;
}) {
  const { t } = useTranslation();
  const { createStaffMember, updateStaffMember } = useStaffMutations(tenantId);
  const [form, setForm] = useState<StaffForm>(() => (original ? formOf(original) : emptyStaffForm()));
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  // A change answers the last refusal, so its message does not outlive it.
  const set = (key: keyof StaffForm, value: string) => {
    setForm((f) => ({ ...f, [key]: value }));
    setError(null);
  };

  const field = (key: keyof StaffForm, label: string, type = "text") => (
    <label className="cvl-bo-field">
      {label}
      <input
        name={key}
        type={type}
        autoComplete={type === "password" ? "new-password" : "off"}
        value={String(form[key])}
        onChange={(e) => set(key, e.target.value)}
      />
    </label>
  );

  const submit = async () => {
    const request = original ? editRequest(form, original) : newStaffRequest(form, tenantId);
    if ("error" in request) {
      setError(messageText(t, request.error));
      return;
    }
    setSaving(true);
    setError(null);
    try {
      if ("changes" in request && original) {
        await updateStaffMember(original.id, request.changes, original.role);
        notify(t("staff.updated"), "success");
      } else if ("member" in request) {
        await createStaffMember(request.member);
        notify(t("staff.added"), "success");
      }
      onSaved();
    } catch (e) {
      // The form stays as typed, so nothing is lost.
      setError(messageText(t, saveErrorMessage(e, form.email.trim())));
    } finally {
      setSaving(false);
    }
  };

  const blocked = !original && !canSaveNew(form);
  return (
    <div
      className="cvl-bo-overlay"
      role="dialog"
      aria-label={original ? t("staff.editTitle") : t("staff.addTitle")}
    >
      <div className="cvl-bo-dialog cvl-staff-form">
        <h3>{original ? t("staff.editTitle") : t("staff.addTitle")}</h3>
        <div className="cvl-bo-fields">
          {field("name", t("staff.name"))}
          {field("email", t("staff.email"), "email")}
          {field("password", original ? t("staff.newPassword") : t("staff.password"), "password")}
          <label className="cvl-bo-field">
            {t("staff.role")}
            <select
              name="role"
              value={form.role}
              onChange={(e) => setForm((f) => withRole(f, e.target.value))}
            >
              {rolesWith(form.role).map((role) => (
                <option key={role} value={role}>
                  {roleLabel(t, role)}
                </option>
              ))}
            </select>
          </label>
          {field("phone", t("staff.phone"), "tel")}
          <label className="cvl-bo-field">
            {t("staff.salary")}
            <AmountField
              name="salary"
              rule={SALARY_RULE}
              value={form.salary}
              onChange={(text) => set("salary", text)}
            />
          </label>
          {field("address", t("staff.address"))}
          {field("emergencyContact", t("staff.emergencyContact"))}
          {original && (
            <label className="cvl-bo-field">
              {t("staff.status")}
              <select name="status" value={form.status} onChange={(e) => set("status", e.target.value)}>
                {STAFF_STATUSES.map((status) => (
                  <option key={status} value={status}>
                    {t("staff.statuses." + status)}
                  </option>
                ))}
              </select>
            </label>
          )}
        </div>
        {!original && <p className="cvl-bo-muted">{t("staff.newMemberNote")}</p>}
        {blocked && <p className="cvl-bo-muted">{t("staff.phoneRequired")}</p>}
        {error && (
          <p className="cvl-bo-error" role="alert">
            {error}
          </p>
        )}
        <div className="cvl-bo-row">
          <button
            type="button"
            className="cvl-bo-button cvl-bo-primary"
            disabled={saving || blocked}
            onClick={submit}
          >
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

function DetailsDialog({
  member,
  tenantId,
  onEdit,
  onClose,
  onDeleted,
  notify,
}: {
  member: StaffMember;
  tenantId: string;
  onEdit: () => void;
  onClose: () => void;
  onDeleted: () => void;
  notify: Notify;
}) {
  const { t } = useTranslation();
  const { deleteStaffMember } = useStaffMutations(tenantId);
  const [confirming, setConfirming] = useState(false);
  const remove = async () => {
    setConfirming(false);
    try {
      await deleteStaffMember(member.id);
      notify(t("staff.deleted"), "success");
      onDeleted();
    } catch {
      notify(t("staff.deleteFailed"), "error");
    }
  };
  const rows: [string, string][] = [
    [t("staff.email"), member.email],
    [t("staff.phone"), member.phone],
    [t("staff.role"), roleLabel(t, member.role)],
    [t("staff.status"), t("staff.statuses." + member.status)],
    [t("staff.salary"), formatMoney(member.salary)],
    [t("staff.address"), member.address],
    [t("staff.emergencyContact"), member.emergencyContact],
  ];
  return (
    <div className="cvl-bo-overlay" role="dialog" aria-label={t("staff.details")}>
      <div className="cvl-bo-dialog cvl-staff-details">
        <div className="cvl-bo-row">
          <span className="cvl-staff-initials" aria-hidden="true">
            {initials(member.name)}
          </span>
          <h3 className="cvl-bo-clip" title={member.name}>
            {member.name}
          </h3>
        </div>
        <table className="cvl-bo-table">
          <tbody>
            {rows.map(([label, value]) => (
              <tr key={label}>
                <th scope="row">{label}</th>
                <td>{value || "—"}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <div className="cvl-bo-row">
          <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={onEdit}>
            {t("staff.edit")}
          </button>
          <button type="button" className="cvl-bo-button cvl-bo-danger" onClick={() => setConfirming(true)}>
            {t("staff.delete")}
          </button>
          <button type="button" className="cvl-bo-button" onClick={onClose}>
            {t("staff.close")}
          </button>
        </div>
      </div>
      {confirming && (
        <ConfirmDialog
          question={t("staff.confirmDelete")}
          onConfirm={remove}
          onCancel={() => setConfirming(false)}
        />
      )}
    </div>
  );
}

export function StaffListTab({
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
  const [search, setSearch] = useState("");
  const searched = useDebouncedValue(search, 300);
  const [role, setRole] = useState(ALL);
  const [status, setStatus] = useState(ALL);
  const [openId, setOpenId] = useState<string | null>(null);
  const [form, setForm] = useState<{ original: StaffMember | null } | null>(null);
  const shown = filterStaff(staff, { search: searched, role, status });
  const open = staff.find((s) => s.id === openId) ?? null;

  return (
    <>
      <div className="cvl-bo-toolbar">
        <input
          className="cvl-bo-grow"
          type="search"
          aria-label={t("staff.search")}
          placeholder={t("staff.search")}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <select aria-label={t("staff.roleFilter")} value={role} onChange={(e) => setRole(e.target.value)}>
          <option value={ALL}>
            {t("staff.roleFilter")}: {t("staff.all")}
          </option>
          {STAFF_ROLES.map((r) => (
            <option key={r} value={r}>
              {t("staff.roles." + r)}
            </option>
          ))}
        </select>
        <select
          aria-label={t("staff.statusFilter")}
          value={status}
          onChange={(e) => setStatus(e.target.value)}
        >
          <option value={ALL}>
            {t("staff.statusFilter")}: {t("staff.all")}
          </option>
          {STAFF_STATUSES.map((s) => (
            <option key={s} value={s}>
              {t("staff.statuses." + s)}
            </option>
          ))}
        </select>
        <button
          type="button"
          className="cvl-bo-button cvl-bo-primary"
          onClick={() => setForm({ original: null })}
        >
          + {t("staff.add")}
        </button>
      </div>
      {shown.length === 0 ? (
        <p className="cvl-bo-muted">{t("staff.noStaff")}</p>
      ) : (
        <div className="cvl-bo-cards">
          {shown.map((member) => (
            <StaffCard key={member.id} member={member} onOpen={() => setOpenId(member.id)} />
          ))}
        </div>
      )}
      <section className="cvl-bo-section" aria-label={t("staff.roleGuide")}>
        <h3>{t("staff.roleGuide")}</h3>
        <dl className="cvl-staff-guide">
          {STAFF_ROLES.map((r) => (
            <div key={r}>
              <dt>{t("staff.roles." + r)}</dt>
              <dd>{t("staff.roleDescriptions." + r)}</dd>
            </div>
          ))}
        </dl>
      </section>
      {open && !form && (
        <DetailsDialog
          member={open}
          tenantId={tenantId}
          notify={notify}
          onClose={() => setOpenId(null)}
          onEdit={() => setForm({ original: open })}
          onDeleted={() => {
            setOpenId(null);
            refreshStaff();
          }}
        />
      )}
      {form && (
        <StaffFormDialog
          original={form.original}
          tenantId={tenantId}
          notify={notify}
          onClose={() => setForm(null)}
          onSaved={() => {
            setForm(null);
            setOpenId(null);
            refreshStaff();
          }}
        />
      )}
    </>
  );
}
