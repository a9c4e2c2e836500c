// The branch-access list of a head office. A switch flips at once and is
// saved; a refused save puts it back and locks the switches, since the
// server cannot take them.
import { useEffect, useState } from "react";
import { getBranchAccess, setBranchAccess, type BranchAccessRow } from "../../services/tenant/branchAccess";

type Notice = "saved" | "unavailable" | null;

export interface BranchAccessList {
  rows: BranchAccessRow[] | null;
  notice: Notice;
  locked: boolean;
  flip(row: BranchAccessRow): Promise<void>;
}

/** The list, loaded once per head office (again once the cloud is back) and kept while the tabs change. */
export function useBranchAccessList(headOfficeId: string, live = true): BranchAccessList {
  const [rows, setRows] = useState<BranchAccessRow[] | null>(null);
  const [notice, setNotice] = useState<Notice>(null);
  const [locked, setLocked] = useState(false);

  useEffect(() => {
    // A head office's id does not change while the dashboard is shown (a tenant switch reloads the page).
    const controller = new AbortController();
    getBranchAccess(headOfficeId, controller.signal).then(
      (loaded) => {
        if (controller.signal.aborted) return;
        setRows(loaded);
        setNotice(null);
        setLocked(false);
      },
      () => {
        if (controller.signal.aborted) return;
        setRows([]);
        setNotice("unavailable");
      },
    );
    return () => controller.abort();
  }, [headOfficeId, live]);

  async function flip(row: BranchAccessRow) {
    const next = !row.canAccessHeadquarters;
    const put = (value: boolean) =>
      setRows((list) =>
        (list ?? []).map((r) => (r.staffId === row.staffId ? { ...r, canAccessHeadquarters: value } : r)),
      );
    put(next);
    setNotice(null);
    try {
      await setBranchAccess(headOfficeId, row.staffId, next);
      setNotice("saved");
    } catch {
      put(row.canAccessHeadquarters);
      setNotice("unavailable");
      setLocked(true);
    }
  }

  return { rows, notice, locked, flip };
}
