// Which branch managers may open the head-office panel: the list and its
// switch, asked of the head office itself.
import { backendRequest } from "../../clients/cloud/backendRequest";

export interface BranchAccessRow {
  staffId: string;
  name: string;
  homeName: string;
  canAccessHeadquarters: boolean;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : typeof value === "number" ? String(value) : "";
}

function accessPath(headOfficeId: string): string {
  return "/tenants/" + encodeURIComponent(headOfficeId) + "/branch-access";
}

export function branchAccessRow(raw: unknown): BranchAccessRow {
  const row = raw && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
  return {
    staffId: text(row.staffId ?? row.staff_id),
    name: text(row.name),
    homeName: text(row.homeName ?? row.home_name),
    canAccessHeadquarters: (row.canAccessHeadquarters ?? row.can_access_headquarters) === true,
  };
}

export async function getBranchAccess(
  headOfficeId: string,
  signal?: AbortSignal,
): Promise<BranchAccessRow[]> {
  const answer = await backendRequest<unknown>(accessPath(headOfficeId), { tenantId: headOfficeId, signal });
  return Array.isArray(answer) ? answer.map(branchAccessRow) : [];
}

export async function setBranchAccess(
  headOfficeId: string,
  staffId: string,
  canAccessHeadquarters: boolean,
): Promise<void> {
  await backendRequest(accessPath(headOfficeId), {
    method: "PUT",
    tenantId: headOfficeId,
    body: { staffId, canAccessHeadquarters },
  });
}
