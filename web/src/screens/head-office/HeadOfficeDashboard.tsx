// The head office's view over all its branches: today's figures, today's
// orders, the last seven days, staff, a short reading and branch access.
// The figures load on opening, when the branch list changes and when the
// cloud answers again after a start without it; no timer.
import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { BackOfficeTabs } from "../../ui/BackOfficeTabs";
import "../../ui/styles/backOffice.css";
import { AccessTab } from "./AccessTab";
import { useBranchAccessList } from "./useBranchAccessList";
import { loadBranches } from "./headOfficeApi";
import { type BranchFigures, type BranchRef } from "./headOfficeRules";
import "./headOffice.css";
import { AnalysisTab, ReadingTab, SalesTab, StaffTab, TodayTab } from "./HeadOfficeTabs";

export interface HeadOfficeDashboardProps {
  headOfficeId: string;
  /** The head-office tenant's name, when known. */
  accountName: string;
  staffName: string;
  branches: BranchRef[];
  onOpenBranch(tenantId: string): void;
  onOperateHeadOffice(): void;
  onLogout(): void;
  /** False while the branch list is the one this station kept from the cloud's last answer. */
  live?: boolean;
}

const TABS = ["today", "sales", "analysis", "staff", "reading", "access"] as const;
type Tab = (typeof TABS)[number];

type Loaded = { failed: true } | { failed: false; branches: BranchFigures[] };

export function HeadOfficeDashboard(props: HeadOfficeDashboardProps) {
  const { t } = useTranslation();
  const [tab, setTab] = useState<Tab>("today");
  const live = props.live ?? true;
  const branchKey = props.branches
    .map((b) => b.tenantId + "\u0000" + b.name + (b.isMain ? "*" : ""))
    .join("\u0001");
  // The list is rebuilt by the shell on every render; its content decides a reload.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const branches = useMemo(() => props.branches, [branchKey]);
  // Kept with the list it was loaded for: a changed list shows "Loading..." until its own answer.
  const [loaded, setLoaded] = useState<{ key: string; result: Loaded } | null>(null);

  useEffect(() => {
    const controller = new AbortController();
    loadBranches(branches, new Date(), controller.signal).then(
      (list) => {
        if (!controller.signal.aborted)
          setLoaded({ key: branchKey, result: { failed: false, branches: list } });
      },
      () => {
        if (!controller.signal.aborted) setLoaded({ key: branchKey, result: { failed: true } });
      },
    );
    return () => controller.abort();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [branches, live]);

  const load = loaded && loaded.key === branchKey ? loaded.result : null;
  const access = useBranchAccessList(props.headOfficeId, live);
  const title = props.accountName || t("headOffice.badge");

  return (
    <section className="cvl-bo cvl-hq" data-screen="head-office">
      <header className="cvl-hq-header">
        <div className="cvl-bo-row">
          <span className="cvl-badge">{t("headOffice.badge")}</span>
          <h2>{title}</h2>
        </div>
        <div className="cvl-bo-row">
          <span className="cvl-bo-muted">{props.staffName}</span>
          <button type="button" className="cvl-bo-button" onClick={props.onLogout}>
            {t("headOffice.logout")}
          </button>
        </div>
      </header>
      <p className="cvl-hq-lead">{t("headOffice.lead")}</p>
      <BackOfficeTabs
        tabs={TABS}
        current={tab}
        onChoose={setTab}
        label={(name) => t("headOffice.tabs." + name)}
      />
      {tab === "access" ? (
        <AccessTab access={access} />
      ) : load === null ? (
        <p className="cvl-bo-muted">{t("headOffice.loading")}</p>
      ) : load.failed ? (
        <p className="cvl-bo-error">{t("headOffice.loadFailed")}</p>
      ) : tab === "today" ? (
        <TodayTab
          branches={load.branches}
          onOpenBranch={props.onOpenBranch}
          onOperateHeadOffice={props.onOperateHeadOffice}
        />
      ) : tab === "sales" ? (
        <SalesTab branches={load.branches} />
      ) : tab === "analysis" ? (
        <AnalysisTab branches={load.branches} />
      ) : tab === "staff" ? (
        <StaffTab branches={load.branches} />
      ) : (
        <ReadingTab branches={load.branches} accountName={title} />
      )}
    </section>
  );
}
