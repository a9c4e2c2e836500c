// The dashboard's figure tabs: Today, Sales, Analysis, Staff and Reading.
import { useEffect, useMemo, useState } from "react";
import { askAssistant, assistantStatus } from "../../services/help/supportAssistant";
import { useTranslation } from "../../i18n/useTranslation";
import { orderLines, type OrderLine } from "./headOfficeApi";
import {
  allTodayOrders,
  assistantMessage,
  barPercent,
  formatMoney,
  readingNotes,
  totals,
  type BranchFigures,
  type TodayOrderRow,
} from "./headOfficeRules";

interface TabProps {
  branches: BranchFigures[];
}

function OpenBadge({ isOpen }: { isOpen: boolean | null }) {
  const { t } = useTranslation();
  if (isOpen === null)
    return <span className="cvl-bo-badge cvl-bo-badge-warn">{t("headOffice.hoursNotSet")}</span>;
  return isOpen ? (
    <span className="cvl-bo-badge">{t("headOffice.open")}</span>
  ) : (
    <span className="cvl-bo-badge cvl-bo-badge-off">{t("headOffice.closed")}</span>
  );
}

function NotLoaded() {
  const { t } = useTranslation();
  return <p className="cvl-bo-error">{t("headOffice.branchNotLoaded")}</p>;
}

export function TodayTab({
  branches,
  onOpenBranch,
  onOperateHeadOffice,
}: TabProps & { onOpenBranch(id: string): void; onOperateHeadOffice(): void }) {
  const { t } = useTranslation();
  const sum = totals(branches);
  // With no branch's figures to hand, a total of £0.00 would read as a day without sales.
  const noneLoaded = branches.length > 0 && branches.every((b) => b.failed);
  const onlyMain = branches.length === 1 && branches[0].isMain;
  return (
    <div className="cvl-hq-tab" data-tab="today">
      <div className="cvl-bo-figures">
        <div className="cvl-bo-figure" data-figure="sales">
          <span className="cvl-bo-muted">{t("headOffice.allBranchesToday")}</span>
          <strong>{noneLoaded ? "—" : formatMoney(sum.sales)}</strong>
        </div>
        <div className="cvl-bo-figure" data-figure="orders">
          <span className="cvl-bo-muted">{t("headOffice.todaysOrders")}</span>
          <strong>{noneLoaded ? "—" : sum.orders}</strong>
        </div>
      </div>
      {onlyMain && <p className="cvl-bo-warning">{t("headOffice.noBranchesNote")}</p>}
      {branches.length === 0 ? (
        <p className="cvl-bo-muted">{t("headOffice.noBranches")}</p>
      ) : (
        <div className="cvl-bo-cards">
          {branches.map((b) => (
            <article key={b.tenantId} className="cvl-bo-card cvl-hq-branch" data-branch={b.tenantId}>
              <div className="cvl-bo-spread">
                <h3>{b.name}</h3>
                <OpenBadge isOpen={b.isOpen} />
              </div>
              {b.isMain && <p className="cvl-bo-muted">{t("headOffice.mainRestaurantNote")}</p>}
              {b.failed ? (
                <NotLoaded />
              ) : (
                <div className="cvl-hq-branch-figures">
                  <div>
                    <span className="cvl-bo-muted">{t("headOffice.salesToday")}</span>
                    <strong data-value="sales">{formatMoney(b.todaySales)}</strong>
                  </div>
                  <div>
                    <span className="cvl-bo-muted">{t("headOffice.ordersToday")}</span>
                    <strong data-value="orders">{b.todayOrders}</strong>
                  </div>
                </div>
              )}
              {b.isMain ? (
                <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={onOperateHeadOffice}>
                  {t("headOffice.openTillKitchen")}
                </button>
              ) : (
                <button
                  type="button"
                  className="cvl-bo-button cvl-bo-primary"
                  onClick={() => onOpenBranch(b.tenantId)}
                >
                  {t("headOffice.openBranch")}
                </button>
              )}
            </article>
          ))}
        </div>
      )}
      <p className="cvl-bo-muted">{t("headOffice.salesFooter")}</p>
    </div>
  );
}

function OrderDetails({ row, onClose }: { row: TodayOrderRow; onClose(): void }) {
  const { t } = useTranslation();
  const [lines, setLines] = useState<OrderLine[] | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    const controller = new AbortController();
    orderLines(row.branchId, row.id, controller.signal).then(
      (loaded) => !controller.signal.aborted && setLines(loaded),
      () => !controller.signal.aborted && setFailed(true),
    );
    return () => controller.abort();
  }, [row.branchId, row.id]);
  return (
    <div className="cvl-bo-overlay" role="dialog" aria-modal="true">
      <div className="cvl-bo-dialog cvl-hq-details">
        <div className="cvl-bo-spread">
          <h3>
            {row.branchName} · {row.orderNumber || row.id}
          </h3>
          <span className="cvl-bo-price">{formatMoney(row.total)}</span>
        </div>
        {failed ? (
          <p className="cvl-bo-error">{t("headOffice.detailsFailed")}</p>
        ) : lines === null ? (
          <p className="cvl-bo-muted">{t("headOffice.loading")}</p>
        ) : lines.length === 0 ? (
          <p className="cvl-bo-muted">{t("headOffice.noItemLines")}</p>
        ) : (
          <ul className="cvl-hq-lines">
            {lines.map((line, index) => (
              <li key={index} className="cvl-bo-spread">
                <span>
                  {line.quantity} × {line.productName}
                </span>
                <span>{formatMoney(line.lineTotal)}</span>
              </li>
            ))}
          </ul>
        )}
        <div className="cvl-bo-row">
          <button type="button" className="cvl-bo-button" onClick={onClose}>
            {t("headOffice.close")}
          </button>
        </div>
      </div>
    </div>
  );
}

export function SalesTab({ branches }: TabProps) {
  const { t } = useTranslation();
  const rows = useMemo(() => allTodayOrders(branches), [branches]);
  const [open, setOpen] = useState<TodayOrderRow | null>(null);
  return (
    <div className="cvl-hq-tab" data-tab="sales">
      {rows.length === 0 ? (
        <p className="cvl-bo-muted">{t("headOffice.noOrdersToday")}</p>
      ) : (
        <table className="cvl-bo-table">
          <thead>
            <tr>
              <th>{t("headOffice.branch")}</th>
              <th>{t("headOffice.order")}</th>
              <th>{t("headOffice.customer")}</th>
              <th>{t("headOffice.total")}</th>
              <th>{t("headOffice.status")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <tr key={row.branchId + "/" + row.id} data-order={row.id}>
                <td>{row.branchName}</td>
                <td>{row.orderNumber || row.id}</td>
                <td>{row.customerName || "—"}</td>
                <td>{formatMoney(row.total)}</td>
                <td>{row.status}</td>
                <td>
                  <button type="button" className="cvl-bo-button cvl-bo-small" onClick={() => setOpen(row)}>
                    {t("headOffice.details")}
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {open && <OrderDetails row={open} onClose={() => setOpen(null)} />}
    </div>
  );
}

export function AnalysisTab({ branches }: TabProps) {
  const { t } = useTranslation();
  const largest = Math.max(0, ...branches.map((b) => b.weekSales));
  return (
    <div className="cvl-hq-tab" data-tab="analysis">
      <h3>{t("headOffice.last7Days")}</h3>
      {branches.map((b) => (
        <section key={b.tenantId} className="cvl-bo-section" data-branch={b.tenantId}>
          <div className="cvl-bo-spread">
            <strong>{b.name}</strong>
            <span className="cvl-bo-price">{formatMoney(b.weekSales)}</span>
          </div>
          <div className="cvl-hq-bar" aria-hidden="true">
            <span style={{ width: barPercent(b.weekSales, largest) + "%" }} />
          </div>
          <span className="cvl-bo-muted">{t("headOffice.mostSold")}</span>
          {b.topProducts.length === 0 ? (
            <p className="cvl-bo-muted">{t("headOffice.noProductSales")}</p>
          ) : (
            <ul className="cvl-hq-lines">
              {b.topProducts.slice(0, 5).map((p, index) => (
                <li key={index} className="cvl-bo-spread">
                  <span>
                    {p.quantity} × {p.name}
                  </span>
                  <span>{formatMoney(p.revenue)}</span>
                </li>
              ))}
            </ul>
          )}
        </section>
      ))}
    </div>
  );
}

export function StaffTab({ branches }: TabProps) {
  const { t } = useTranslation();
  const staffOrders = t("headOffice.staffOrders").toLowerCase();
  return (
    <div className="cvl-hq-tab" data-tab="staff">
      <p className="cvl-hq-lead">{t("headOffice.staffLead")}</p>
      {branches.map((b) => (
        <section key={b.tenantId} className="cvl-bo-section" data-branch={b.tenantId}>
          <h3>{b.name}</h3>
          <div className="cvl-hq-columns">
            <div>
              <span className="cvl-bo-muted">{t("headOffice.staffSalesToday")}</span>
              {b.staffToday.length === 0 ? (
                <p className="cvl-bo-muted">{t("headOffice.noStaffOrders")}</p>
              ) : (
                <ul className="cvl-hq-lines">
                  {b.staffToday.map((s, index) => (
                    <li key={s.staffId || index} className="cvl-bo-spread">
                      <span>
                        {s.name} · {s.role} · {s.orders + " " + staffOrders}
                      </span>
                      <span>{formatMoney(s.revenue)}</span>
                    </li>
                  ))}
                </ul>
              )}
            </div>
            <div>
              <span className="cvl-bo-muted">{t("headOffice.shiftsToday")}</span>
              {b.shifts.length === 0 ? (
                <p className="cvl-bo-muted">{t("headOffice.noShifts")}</p>
              ) : (
                <ul className="cvl-hq-lines">
                  {b.shifts.map((s, index) => (
                    <li key={index} className="cvl-bo-spread">
                      <span>
                        {s.staffName} · {s.role}
                      </span>
                      <span>
                        {s.start}–{s.end} · {s.status.replace(/_/g, " ")}
                      </span>
                    </li>
                  ))}
                </ul>
              )}
            </div>
          </div>
        </section>
      ))}
    </div>
  );
}

export function ReadingTab({ branches, accountName }: TabProps & { accountName: string }) {
  const { t, language } = useTranslation();
  const notes = readingNotes(branches, t);
  const [asking, setAsking] = useState(false);
  const [reply, setReply] = useState<string | null>(null);

  async function ask() {
    setAsking(true);
    let answer = "";
    try {
      if ((await assistantStatus()).enabled) {
        answer = (
          await askAssistant({
            message: assistantMessage(accountName, notes),
            language: language === "tr" ? "tr" : "en",
            stationMode: "admin",
          })
        ).reply.trim();
      }
    } catch {
      answer = "";
    }
    setReply(answer || t("headOffice.assistantOff"));
    setAsking(false);
  }

  return (
    <div className="cvl-hq-tab" data-tab="reading">
      <p className="cvl-hq-lead">{t("headOffice.readingLead")}</p>
      <ul className="cvl-hq-notes">
        {notes.map((note, index) => (
          <li key={index}>{note}</li>
        ))}
      </ul>
      <div className="cvl-bo-row">
        <button type="button" className="cvl-bo-button" disabled={asking} onClick={() => void ask()}>
          {asking ? t("headOffice.reading") : t("headOffice.askAssistant")}
        </button>
      </div>
      {reply !== null && <p className="cvl-hq-reply">{reply}</p>}
    </div>
  );
}
