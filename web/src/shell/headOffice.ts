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

/** The head-office view: a head office whose own tenant is current, not operated as a location. */
export function isHeadOfficeView(tenant: {
  isHeadquarters: boolean;
  headquartersTenantId: string | null;
  currentTenant: { id: string } | null;
}): boolean {
  const id = tenant.headquartersTenantId;
  return tenant.isHeadquarters && id !== null && tenant.currentTenant?.id === id && !isOperatingHq(id);
}

/** The manager works in the head-office location itself (an account without branches). */
export function setOperateHq(id: string): void {
  try {
    localStorage.setItem(operateHqKey(id), "1");
  } catch {
    // Storage refused: the choice holds for this page only while it is shown.
  }
}
