// The tenant record, the built-in default for an id, and the state that a
// tenant-session answer gives.

export interface Tenant {
  id: string;
  name: string;
  type: string;
  settings: {
    currency: string;
    timezone: string;
    language: string;
    operatingHours: { open: string; close: string };
  };
  status: string;
  createdAt: string;
  updatedAt: string;
}

export interface TenantState {
  currentTenant: Tenant | null;
  availableTenants: string[];
  tenantNames: Record<string, string>;
  isMainBranchManager: boolean;
  isHeadquarters: boolean;
  headquartersTenantId: string | null;
}

const HOURS = { open: "11:00", close: "23:00" };

export function defaultTenant(id: string, name: string = id, now: string = new Date().toISOString()): Tenant {
  return {
    id,
    name,
    type: "pizza",
    settings: { currency: "GBP", timezone: "Europe/London", language: "en", operatingHours: { ...HOURS } },
    status: "active",
    createdAt: now,
    updatedAt: now,
  };
}

export function defaultTenantState(id: string): TenantState {
  return {
    currentTenant: defaultTenant(id),
    availableTenants: [id],
    tenantNames: { [id]: id },
    isMainBranchManager: false,
    isHeadquarters: false,
    headquartersTenantId: null,
  };
}

function text(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

function object(value: unknown): Record<string, unknown> {
  return value && typeof value === "object" && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};
}

/** An available tenant is an id; a record with an id is accepted too. */
function tenantIds(list: unknown): string[] | null {
  if (!Array.isArray(list)) return null;
  return list
    .map((entry) => (typeof entry === "string" ? entry : text(object(entry).id)))
    .filter((id): id is string => id !== undefined);
}

export function tenantStateFromSession(answer: unknown, now: string = new Date().toISOString()): TenantState {
  const session = object(answer);
  const partial = session.currentTenant ? object(session.currentTenant) : null;
  const id = text(partial?.id) ?? text(session.tenantId);
  const available = tenantIds(session.availableTenants) ?? (id ? [id] : []);
  const names: Record<string, string> = {};
  for (const [key, value] of Object.entries(object(session.tenantNames))) {
    if (typeof value === "string") names[key] = value;
  }
  let record: Tenant | null = null;
  if (partial && id) {
    const settings = object(partial.settings);
    record = {
      id,
      name: text(partial.name) ?? id,
      type: text(partial.type) ?? "pizza",
      settings: {
        currency: text(settings.currency) ?? "GBP",
        timezone: text(settings.timezone) ?? "Europe/London",
        language: text(settings.language) ?? "en",
        operatingHours: { ...HOURS },
      },
      status: text(partial.status) ?? "active",
      createdAt: text(partial.createdAt) ?? now,
      updatedAt: text(partial.updatedAt) ?? now,
    };
  } else if (id) {
    record = defaultTenant(id, id, now);
  }
  if (record && names[record.id] === undefined) names[record.id] = record.name;
  const hqId = text(session.headquartersTenantId);
  const isHq = session.isHeadquarters === true && hqId !== undefined;
  return {
    currentTenant: record,
    availableTenants: available,
    tenantNames: names,
    isMainBranchManager: session.isMainBranchManager === true,
    isHeadquarters: isHq,
    headquartersTenantId: isHq ? hqId : null,
  };
}

/** A stored tenant record, when it reads as one. */
export function parseStoredTenant(textValue: string | null): Tenant | null {
  if (!textValue) return null;
  try {
    const value = object(JSON.parse(textValue));
    const id = text(value.id);
    if (!id) return null;
    return tenantStateFromSession({ currentTenant: value }).currentTenant;
  } catch {
    return null;
  }
}
