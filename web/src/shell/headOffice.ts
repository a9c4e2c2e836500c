// A head-office manager without branches may work in the head-office branch
// itself; the choice is kept per head office in local storage.
export function operateHqKey(id: string): string {
  return "cvl:operateHq:" + id;
}

export function isOperatingHq(id: string): boolean {
  try {
    return localStorage.getItem(operateHqKey(id)) === "1";
  } catch {
    return false;
  }
}

export function clearOperateHq(id: string): void {
  try {
    localStorage.removeItem(operateHqKey(id));
  } catch {
    // Nothing stored.
  }
}

/**
 * The head-office view: a head office whose own tenant is current, not operated as a location.
 * The operate flag holds only while the account has no other branch; once it has, the dashboard is
 * where the manager opens them.
 */
export function isHeadOfficeView(tenant: {
  isHeadquarters: boolean;
  headquartersTenantId: string | null;
  currentTenant: { id: string } | null;
  availableTenants?: readonly string[];
}): boolean {
  const id = tenant.headquartersTenantId;
  if (!tenant.isHeadquarters || id === null || tenant.currentTenant?.id !== id) return false;
  const hasBranches = (tenant.availableTenants ?? []).some((other) => other !== id);
  return hasBranches || !isOperatingHq(id);
}

/** The manager works in the head-office location itself (an account without branches). */
export function setOperateHq(id: string): void {
  try {
    localStorage.setItem(operateHqKey(id), "1");
  } catch {
    // Storage refused: the choice holds for this page only while it is shown.
  }
}
