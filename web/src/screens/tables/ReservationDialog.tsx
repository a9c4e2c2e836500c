// A table's reservations: check in, cancel, and book a new one.
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { formatMoney } from "../../lib/round2";
import { MONEY, amountTextProblem } from "../../lib/inputRules";
import { AmountField } from "../../ui/AmountField";
import {
  formatLocalDateTime,
  isFinalReservation,
  reservationService,
  reservationStart,
  type ReservationRecord,
  type TableRecord,
} from "../../services/tables";
import { TablesModal } from "./TablesModal";
import {
  defaultReservationTime,
  reservationPayload,
  reservationProblem,
  type ReservationForm,
  type ReservationProblem,
} from "./tablesRules";

const PROBLEM_KEYS: Record<ReservationProblem, string> = {
  noTable: "tables.res.noTable",
  noName: "tables.res.noName",
  noPhone: "tables.res.noPhone",
  noDateTime: "tables.res.noDateTime",
  noGuests: "tables.res.noGuests",
};

const freshForm = (): ReservationForm => ({
  customerName: "",
  customerPhone: "",
  partySize: "2",
  dateTime: defaultReservationTime(),
  deposit: "0",
});

function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

export function ReservationDialog({
  tenantId,
  table,
  focusId,
  reservations,
  now,
  onCheckedIn,
  onChanged,
  onClose,
}: {
  tenantId: string;
  table: TableRecord | null;
  focusId: string | null;
  reservations: readonly ReservationRecord[];
  now: Date;
  onCheckedIn: (table: TableRecord) => Promise<void>;
  onChanged: () => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [form, setForm] = useState<ReservationForm>(freshForm);
  const [busy, setBusy] = useState(false);
  const nowMs = now.getTime();
  const list = reservations
    .filter(
      (r) =>
        !isFinalReservation(r) &&
        ((table !== null && r.table_number === table.table_number) || r.id === focusId),
    )
    .sort((a, b) => (reservationStart(a)?.getTime() ?? 0) - (reservationStart(b)?.getTime() ?? 0));

  const checkIn = async (r: ReservationRecord) => {
    try {
      await reservationService.updateReservation(tenantId, r.id, { status: "CheckedIn" });
      if (table) await onCheckedIn(table);
      onChanged();
      window.alert(t("tables.res.checkedIn"));
    } catch (e) {
      window.alert(t("tables.res.checkInFailed", { error: errorText(e) }));
    }
  };
  const cancel = async (r: ReservationRecord) => {
    // These three texts are the system's own Turkish ones.
    if (
      !window.confirm(t("tables.res.cancelConfirm", { who: r.customer_name ? ` (${r.customer_name})` : "" }))
    )
      return;
    try {
      await reservationService.updateReservation(tenantId, r.id, { status: "Cancelled" });
      onChanged();
      window.alert(t("tables.res.cancelled"));
    } catch {
      window.alert(t("tables.res.cancelFailed"));
    }
  };
  const create = async () => {
    const problem = reservationProblem(form, table?.table_number ?? null);
    if (problem) {
      window.alert(t(PROBLEM_KEYS[problem]));
      return;
    }
    const depositProblem = amountTextProblem(form.deposit, MONEY);
    if (depositProblem) {
      window.alert(t(depositProblem.key, depositProblem.values));
      return;
    }
    setBusy(true);
    try {
      await reservationService.createReservation(tenantId, reservationPayload(form, table!.table_number));
      setForm(freshForm());
      onChanged();
    } catch (e) {
      window.alert(t("tables.res.createFailed", { error: errorText(e) }));
    } finally {
      setBusy(false);
    }
  };
  const set = (key: keyof ReservationForm) => (e: React.ChangeEvent<HTMLInputElement>) =>
    setForm((f) => ({ ...f, [key]: e.target.value }));

  return (
    <TablesModal
      wide
      title={table ? t("tables.res.title", { n: table.table_number }) : t("tables.res.details")}
      onClose={onClose}
    >
      <div className="cvl-res-layout">
        <section>
          <h3>{t("tables.res.existing")}</h3>
          {list.length === 0 ? <p className="cvl-tables-hint">{t("tables.res.none")}</p> : null}
          <ul className="cvl-res-list">
            {list.map((r) => {
              const start = reservationStart(r);
              const future = start !== null && start.getTime() > nowMs;
              return (
                <li key={r.id} className={r.id === focusId ? "is-focused" : ""}>
                  <strong>{r.customer_name || t("tables.guest")}</strong>
                  {r.customer_phone ? <span>📞 {r.customer_phone}</span> : null}
                  {r.customer_email ? <span>✉ {r.customer_email}</span> : null}
                  <span>
                    📅 {start ? formatLocalDateTime(start) : r.reservation_date + " " + r.reservation_time}
                    {future ? ` (${t("tables.res.upcoming")})` : ""}
                  </span>
                  <span>
                    {r.table_number !== null ? t("tables.table") + " " + r.table_number : t("tables.noTable")}{" "}
                    · 👥 {r.party_size} {t("tables.guests")}
                  </span>
                  {r.notes ? <span>📝 {r.notes}</span> : null}
                  {r.deposit_amount !== null && r.deposit_amount > 0 ? (
                    <span>
                      💰 {t("tables.res.deposit")}: {formatMoney(r.deposit_amount)}
                      {r.deposit_paid ? ` ✓ ${t("tables.view.paid")}` : ""}
                    </span>
                  ) : null}
                  <span>
                    {t("tables.res.status")} {r.status || t("tables.res.pending")}
                  </span>
                  <div className="cvl-res-actions">
                    {future && r.table_number !== null ? (
                      <button
                        type="button"
                        className="cvl-button cvl-button--dark"
                        onClick={() => void checkIn(r)}
                      >
                        ✓ {t("tables.res.checkIn")}
                      </button>
                    ) : null}
                    <button
                      type="button"
                      className="cvl-button cvl-button--ghost"
                      onClick={() => void cancel(r)}
                    >
                      {t("tables.res.cancel")}
                    </button>
                  </div>
                </li>
              );
            })}
          </ul>
        </section>
        {table ? (
          <section className="cvl-res-form">
            <h3>{t("tables.res.create")}</h3>
            <label className="cvl-field">
              {t("tables.order.customerName")}
              <input value={form.customerName} onChange={set("customerName")} />
            </label>
            <label className="cvl-field">
              {t("tables.order.customerPhone")}
              <input type="tel" value={form.customerPhone} onChange={set("customerPhone")} />
            </label>
            <label className="cvl-field">
              {t("tables.res.partySize")}
              <input
                type="number"
                min={1}
                value={form.partySize}
                onChange={set("partySize")}
                onBlur={() =>
                  setForm((f) => (Number.parseInt(f.partySize, 10) >= 1 ? f : { ...f, partySize: "1" }))
                }
              />
            </label>
            <label className="cvl-field">
              {t("tables.res.dateTime")}
              <input type="datetime-local" value={form.dateTime} onChange={set("dateTime")} />
            </label>
            <label className="cvl-field">
              {t("tables.res.depositPounds")}
              <AmountField
                name="deposit"
                rule={MONEY}
                value={form.deposit}
                onChange={(deposit) => setForm((f) => ({ ...f, deposit }))}
              />
            </label>
            <button
              type="button"
              className="cvl-button cvl-button--primary"
              disabled={busy}
              onClick={() => void create()}
            >
              {t("tables.res.create")}
            </button>
          </section>
        ) : null}
      </div>
    </TablesModal>
  );
}
