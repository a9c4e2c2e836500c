import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setTransportForTests, tokenManager } from "../../clients/cloud/backendRequest";
import { defaultTenant } from "./tenantRecord";
import {
  CURRENT_ID_KEY,
  CURRENT_KEY,
  fallbackTenantState,
  loadTenantSession,
  SESSION_FACTS_KEY,
} from "./tenantSession";

const HQ_SESSION = {
  currentTenant: { id: "hq", name: "Harbour Group" },
  availableTenants: ["hq", "clifton", "quay"],
  tenantNames: { hq: "Harbour Group", clifton: "Clifton Kitchen", quay: "Quayside Kitchen" },
  isMainBranchManager: false,
  isHeadquarters: true,
  headquartersTenantId: "hq",
};

function storeCurrent(id: string, name = id): void {
  localStorage.setItem(CURRENT_ID_KEY, id);
  localStorage.setItem(CURRENT_KEY, JSON.stringify(defaultTenant(id, name)));
}

/** The stand-in for the cloud: the session answer, or a refused connection. */
function cloud(answer: unknown | "refused"): void {
  setTransportForTests(async () => {
    if (answer === "refused") throw new TypeError("Failed to fetch");
    return { status: 200, statusText: "", text: JSON.stringify(answer) };
  });
}

beforeEach(() => {
  localStorage.clear();
  tokenManager.setToken("tok");
});
afterEach(() => setTransportForTests(null));

describe("the tenant while the cloud refuses", () => {
  it("keeps the head office's flag and branches from the last answer", async () => {
    cloud(HQ_SESSION);
    expect((await loadTenantSession()).fromSession).toBe(true);
    storeCurrent("hq", "Harbour Group");
    cloud("refused");
    const { state, failed } = await loadTenantSession();
    expect(failed).toBe(true);
    expect(state).toMatchObject({
      currentTenant: { id: "hq", name: "Harbour Group" },
      availableTenants: ["hq", "clifton", "quay"],
      tenantNames: { clifton: "Clifton Kitchen", quay: "Quayside Kitchen" },
      isHeadquarters: true,
      headquartersTenantId: "hq",
    });
  });

  it.each([
    // current tenant, the facts apply, its branches
    ["clifton", true, ["hq", "clifton", "quay"]],
    ["elsewhere", false, ["elsewhere"]],
  ])("with %s current: head-office facts kept %s, branches %j", (current, kept, available) => {
    localStorage.setItem(SESSION_FACTS_KEY, JSON.stringify({ ...HQ_SESSION, currentTenant: undefined }));
    storeCurrent(current);
    const state = fallbackTenantState();
    expect(state.currentTenant?.id).toBe(current);
    expect(state.availableTenants).toEqual(available);
    expect(state.isHeadquarters).toBe(kept);
    expect(state.headquartersTenantId).toBe(kept ? "hq" : null);
  });

  it.each([
    ["unreadable", "{not json"],
    ["without a branch list", JSON.stringify({ isHeadquarters: true, headquartersTenantId: "hq" })],
  ])("%s kept facts are ignored", (_name, text) => {
    localStorage.setItem(SESSION_FACTS_KEY, text);
    storeCurrent("hq");
    expect(fallbackTenantState()).toMatchObject({ availableTenants: ["hq"], isHeadquarters: false });
  });

  it("signing out drops the kept facts, so the next account never inherits a head office", async () => {
    cloud(HQ_SESSION);
    await loadTenantSession();
    tokenManager.clear();
    await loadTenantSession();
    expect(localStorage.getItem(SESSION_FACTS_KEY)).toBeNull();
  });
});
