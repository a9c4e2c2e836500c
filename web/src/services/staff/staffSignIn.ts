// The sign-in dialog's cloud calls and what a successful sign-in stores: the
// tenant id, the tokens, and the staff record with normalised permissions.
import { backendRequest, tokenManager } from "../../clients/cloud/backendRequest";
import { normaliseServerPermissions, type StaffRecord } from "./accessRules";

export const CURRENT_TENANT_ID_KEY = "current_tenant_id";

interface StaffLoginAnswer {
  token?: unknown;
  refreshToken?: unknown;
  tenantId?: unknown;
  staff?: {
    id?: unknown;
    uid?: unknown;
    name?: unknown;
    email?: unknown;
    role?: unknown;
    permissions?: unknown;
  };
}

function text(value: unknown): string {
  return typeof value === "string" ? value : value === undefined || value === null ? "" : String(value);
}

export function errorMessage(e: unknown): string {
  if (e instanceof Error) return e.message;
  return text(e);
}

export interface SignedIn {
  staff: StaffRecord;
  tenantId: string | null;
}

/**
 * Signs in against the cloud and stores the tenant id and the tokens; the
 * staff record is then handed to the shell. `currentTenantId` stands in when
 * the answer names no tenant.
 */
export async function signInStaff(
  email: string,
  password: string,
  currentTenantId: string | null,
  giveTenant: (id: string) => void,
): Promise<SignedIn> {
  const answer = await backendRequest<StaffLoginAnswer>("/auth/staff-login", {
    method: "POST",
    body: { email, password, tenantId: null, clientProduct: "full" },
  });
  if (!answer || typeof answer.token !== "string" || answer.token === "" || !answer.staff) {
    throw new Error("Invalid sign-in answer");
  }
  const tenantId = text(answer.tenantId) || currentTenantId || null;
  if (tenantId) {
    giveTenant(tenantId);
    try {
      localStorage.setItem(CURRENT_TENANT_ID_KEY, tenantId);
    } catch {
      // The tenant context keeps it for this page.
    }
    tokenManager.setTenantId(tenantId);
  }
  tokenManager.setToken(answer.token);
  if (typeof answer.refreshToken === "string" && answer.refreshToken !== "") {
    tokenManager.setRefreshToken(answer.refreshToken);
  }
  const server = answer.staff;
  const id = text(server.id);
  const staff: StaffRecord = {
    id,
    uid: text(server.uid) || id,
    name: text(server.name),
    email: text(server.email) || email,
    role: text(server.role),
    permissions: normaliseServerPermissions(server.permissions),
    loginTime: new Date().toISOString(),
  };
  return { staff, tenantId };
}

export async function requestPasswordReset(email: string): Promise<void> {
  await backendRequest("/auth/forgot-password", { method: "POST", body: { email, tenantId: null } });
}

export async function resetPassword(code: string, newPassword: string): Promise<void> {
  await backendRequest("/auth/reset-password", {
    method: "POST",
    body: { token: code.trim(), newPassword },
  });
}

/** The reset form's own checks, before any request: a dictionary key, or null. */
export function resetFormProblem(code: string, password: string, confirm: string): string | null {
  if (code.trim() === "" || password === "" || confirm === "") return "auth.codePasswordRequired";
  if (password !== confirm) return "auth.passwordsMismatch";
  if (password.length < 8) return "auth.passwordTooShort";
  return null;
}
