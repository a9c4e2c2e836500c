// The two shift tabs: today's schedule, and the shift manager that plans,
// starts, completes and deletes the shifts of a chosen day.
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import type { Notify } from "../../services/notify/useNotifications";
import { shiftApi, type ShiftFields, type StaffMember, type StaffShift } from "../../services/staff/staffApi";
import { useStaffShifts } from "../../services/staff/useStaffData";
import { ConfirmDialog } from "./ConfirmDialog";
import {
  emptyShiftForm,
  messageText,
  nextShiftStatus,
  roleLabel,
  savedShift,
  shiftHours,
  shiftProblem,
  shiftStatusLabel,
} from "./staffRules";

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e ?? ""));

function StatusBadge({ status }: { status: string }) {
  const { t } = useTranslation();
  const tone =
    status === "completed"
      ? ""
      : status === "in_progress"
        ? " cvl-staff-live"
        : status === "missed" || status === "cancelled"
          ? " cvl-bo-badge-off"
          : " cvl-bo-badge-warn";
  return (
    <span className={"cvl-bo-badge" + tone} data-status={status}>
      {messageText(t, shiftStatusLabel(status))}
    </span>
  );
}

function ShiftRow({ shift, children }: { shift: StaffShift; children?: React.ReactNode }) {
  const { t } = useTranslation();
  return (
    <div className="cvl-bo-card cvl-staff-shift" data-shift={shift.id}>
      <div className="cvl-bo-spread">
        <div>
          <strong>{shift.staff_name}</strong>
          {shift.role && <div className="cvl-bo-muted">{roleLabel(t, shift.role)}</div>}
        </div>
        <StatusBadge status={shift.status} />
      </div>
      <div className="cvl-bo-spread">
        <span className="cvl-staff-times">
          {shift.start_time} – {shift.end_time}
        </span>
        <span className="cvl-bo-muted">
          {t("staff.hours", { hours: shiftHours(shift.start_time, shift.end_time) })}
        </span>
      </div>
      {shift.notes && <div className="cvl-bo-muted">{shift.notes}</div>}
      {children}
    </div>
  );
}

export function TodaySchedule({ shifts }: { shifts: readonly StaffShift[] }) {
  const { t } = useTranslation();
  if (shifts.length === 0) return <p className="cvl-bo-muted">{t("staff.noShiftsToday")}</p>;
  const ordered = [...shifts].sort((a, b) => a.start_time.localeCompare(b.start_time));
  return (
    <div className="cvl-bo-cards">
      {ordered.map((shift) => (
        <ShiftRow key={shift.id} shift={shift} />
      ))}
    </div>
  );
}

function ShiftFormDialog({
  existing,
  date,
  staff,
  tenantId,
  onSaved,
  onClose,
  notify,
}: {
  existing: StaffShift | null;
  date: string;
  staff: readonly StaffMember[];
  tenantId: string;
  onSaved: () => void;
  onClose: () => void;
  notify: Notify;
}) {
  const { t } = useTranslation();
  const [form, setForm] = useState<ShiftFields>(() => (existing ? { ...existing } : emptyShiftForm(date)));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const active = staff.filter((s) => s.status === "active");
  const set = (key: keyof ShiftFields, value: string) => setForm((f) => ({ ...f, [key]: value }));
  const choose = (id: string) => {
    const member = active.find((s) => s.id === id);
    setForm((f) => ({ ...f, staff_id: id, staff_name: member?.name ?? "", role: member?.role ?? "" }));
  };
  const submit = async () => {
    const problem = shiftProblem(form);
    if (problem) {
      setError(messageText(t, problem));
      return;
    }
    setSaving(true);
    setError(null);
    try {
      const shift = savedShift(form, existing);
      if (existing) await shiftApi.updateShift(tenantId, existing.id, shift);
      else await shiftApi.createShift(tenantId, shift);
      onSaved();
    } catch (e) {
      // The form stays open with what was typed.
      const text = t("staff.shiftSaveFailed", { msg: errorText(e) });
      setError(text);
      notify(text, "error");
    } finally {
      setSaving(false);
    }
  };
  const time = (key: "start_time" | "end_time", label: string) => (
    <label className="cvl-bo-field">
      {label}
      <input name={key} type="time" value={form[key] ?? ""} onChange={(e) => set(key, e.target.value)} />
    </label>
  );
  return (
    <div
      className="cvl-bo-overlay"
      role="dialog"
      aria-label={existing ? t("staff.editShift") : t("staff.addShift")}
    >
      <div className="cvl-bo-dialog">
        <h3>{existing ? t("staff.editShift") : t("staff.addShift")}</h3>
        <div className="cvl-bo-fields">
          <label className="cvl-bo-field">
            {t("staff.staffMember")}
            <select name="staff_id" value={form.staff_id ?? ""} onChange={(e) => choose(e.target.value)}>
              <option value="">{t("staff.chooseStaff")}</option>
              {existing && !active.some((s) => s.id === existing.staff_id) && (
                <option value={existing.staff_id}>{existing.staff_name}</option>
              )}
              {active.map((s) => (
                <option key={s.id} value={s.id}>
                  {s.name} · {roleLabel(t, s.role)}
                </option>
              ))}
            </select>
          </label>
          <label className="cvl-bo-field">
            {t("staff.date")}
            <input
              name="date"
              type="date"
              value={form.date ?? ""}
              onChange={(e) => set("date", e.target.value)}
            />
          </label>
          {time("start_time", t("staff.startTime"))}
          {time("end_time", t("staff.endTime"))}
          <label className="cvl-bo-field">
            {t("staff.notes")}
            <input name="notes" value={form.notes ?? ""} onChange={(e) => set("notes", e.target.value)} />
          </label>
        </div>
        <p className="cvl-bo-muted">
          {t("staff.hours", { hours: shiftHours(form.start_time ?? "", form.end_time ?? "") })}
        </p>
        {error && (
          <p className="cvl-bo-error" role="alert">
            {error}
          </p>
        )}
        <div className="cvl-bo-row">
          <button
            type="button"
            className="cvl-bo-button cvl-bo-primary"
            disabled={saving || !form.staff_id || !form.date}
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

export function ShiftManagerTab({
  staff,
  tenantId,
  initialDate,
  onChanged,
  notify,
}: {
  staff: readonly StaffMember[];
  tenantId: string;
  initialDate: string;
  /** After every shift write, so today's figures follow. */
  onChanged: () => void;
  notify: Notify;
}) {
  const { t } = useTranslation();
  const [date, setDate] = useState(initialDate);
  const { shifts, refreshShifts } = useStaffShifts(tenantId, date);
  const [form, setForm] = useState<{ existing: StaffShift | null } | null>(null);
  const [deleting, setDeleting] = useState<StaffShift | null>(null);
  const changed = () => {
    refreshShifts();
    onChanged();
  };
  const move = async (shift: StaffShift) => {
    const next = nextShiftStatus(shift.status);
    if (!next) return;
    try {
      await shiftApi.updateShiftStatus(tenantId, shift.id, next);
      changed();
    } catch (e) {
      notify(t("staff.shiftStatusFailed", { msg: errorText(e) }), "error");
    }
  };
  const remove = async (shift: StaffShift) => {
    setDeleting(null);
    try {
      await shiftApi.deleteShift(tenantId, shift.id);
      changed();
    } catch (e) {
      notify(t("staff.shiftDeleteFailed", { msg: errorText(e) }), "error");
    }
  };
  return (
    <>
      <div className="cvl-bo-toolbar">
        <label className="cvl-bo-row">
          {t("staff.date")}
          <input
            type="date"
            name="shift-date"
            value={date}
            onChange={(e) => e.target.value && setDate(e.target.value)}
          />
        </label>
        <strong className="cvl-bo-grow" data-shift-count>
          {t("staff.shiftCount", { count: shifts.length, date })}
        </strong>
        <button
          type="button"
          className="cvl-bo-button cvl-bo-primary"
          onClick={() => setForm({ existing: null })}
        >
          + {t("staff.addShift")}
        </button>
      </div>
      {shifts.length === 0 ? (
        <p className="cvl-bo-muted">{t("staff.noShifts")}</p>
      ) : (
        <div className="cvl-bo-cards">
          {[...shifts]
            .sort((a, b) => a.start_time.localeCompare(b.start_time))
            .map((shift) => (
              <ShiftRow key={shift.id} shift={shift}>
                <div className="cvl-bo-row">
                  {shift.status === "scheduled" && (
                    <button
                      type="button"
                      className="cvl-bo-button cvl-bo-small cvl-bo-primary"
                      onClick={() => move(shift)}
                    >
                      {t("staff.start")}
                    </button>
                  )}
                  {shift.status === "in_progress" && (
                    <button
                      type="button"
                      className="cvl-bo-button cvl-bo-small cvl-bo-primary"
                      onClick={() => move(shift)}
                    >
                      {t("staff.complete")}
                    </button>
                  )}
                  <button
                    type="button"
                    className="cvl-bo-button cvl-bo-small"
                    onClick={() => setForm({ existing: shift })}
                  >
                    {t("staff.edit")}
                  </button>
                  <button
                    type="button"
                    className="cvl-bo-button cvl-bo-small cvl-bo-danger"
                    onClick={() => setDeleting(shift)}
                  >
                    {t("staff.delete")}
                  </button>
                </div>
              </ShiftRow>
            ))}
        </div>
      )}
      {form && (
        <ShiftFormDialog
          existing={form.existing}
          date={date}
          staff={staff}
          tenantId={tenantId}
          notify={notify}
          onClose={() => setForm(null)}
          onSaved={() => {
            setForm(null);
            changed();
          }}
        />
      )}
      {deleting && (
        <ConfirmDialog
          question={t("staff.confirmDeleteShift")}
          onConfirm={() => remove(deleting)}
          onCancel={() => setDeleting(null)}
        />
      )}
    </>
  );
}
