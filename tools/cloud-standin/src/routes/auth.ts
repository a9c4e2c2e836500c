// Sign-in, tokens, password reset and the latest version: no bearer token.
import { HttpFailure } from "../http.js";
import type { JsonObject, StaffFixture } from "../state.js";
import { API, noContent, ok, type Route } from "./route.js";

export function publicStaff(staff: StaffFixture): JsonObject {
  return { id: staff.id, uid: staff.id, name: staff.name, email: staff.email, role: staff.role, permissions: staff.permissions };
}

function login(adminOnly: boolean): Route["handle"] {
  return async ({ state, body, log }) => {
    const request = await body();
    const email = String(request.email ?? "").trim().toLowerCase();
    const staff = state.allStaff().find((s) => s.email.toLowerCase() === email && s.password === request.password);
    if (!staff || (adminOnly && staff.role !== "Manager")) throw new HttpFailure(401, "Invalid email or password");
    const tokens = state.issueTokens(staff);
    log("signed in " + staff.email);
    return ok({ ...tokens, tenantId: state.homeOf(staff.id)?.tenant.id ?? state.tenant.id, staff: publicStaff(staff) });
  };
}

export const authRoutes: Route[] = [
  { method: "POST", access: "public", path: API + "/auth/staff-login", handle: login(false) },
  { method: "POST", access: "public", path: API + "/auth/admin-login", handle: login(true) },
  {
    method: "POST",
    access: "public",
    path: API + "/auth/refresh",
    handle: async ({ state, body }) => {
      const token = state.renewAccessToken(String((await body()).refreshToken ?? ""));
      if (!token) throw new HttpFailure(401, "Invalid refresh token");
      return ok({ token });
    },
  },
  {
    method: "POST",
    access: "public",
    path: API + "/auth/forgot-password",
    handle: async ({ state, body, log }) => {
      const email = String((await body()).email ?? "").trim().toLowerCase();
      const staff = state.staff.find((s) => s.email.toLowerCase() === email);
      if (staff) {
        const code = String(100000 + Math.floor(Math.random() * 900000));
        state.resetCodes.set(code, staff.id);
        log("password reset code for " + staff.email + ": " + code);
      }
      return ok({ sent: true });
    },
  },
  {
    method: "POST",
    access: "public",
    path: API + "/auth/reset-password",
    handle: async ({ state, body }) => {
      const request = await body();
      const staffId = state.resetCodes.get(String(request.token ?? ""));
      const password = String(request.newPassword ?? "");
      const staff = staffId ? state.staffById(staffId) : undefined;
      if (!staff) throw new HttpFailure(400, "Invalid or expired reset code");
      if (password.length < 8) throw new HttpFailure(400, "Password must be at least 8 characters");
      staff.password = password;
      state.resetCodes.delete(String(request.token));
      return ok({ reset: true });
    },
  },
  {
    method: "GET",
    access: "public",
    path: /^\/api\/versions\/latest\/([^/]+)$/,
    handle: ({ state, params }) => {
      const record = state.versions[params[0]];
      if (!record) throw new HttpFailure(404, "No version found");
      return ok(record);
    },
  },
  // {platform, release}: publishes `release` as the platform's latest; a null release withdraws it (404 again).
  {
    method: "POST",
    access: "control",
    path: "/__standin/versions",
    handle: async ({ state, body }) => {
      const { platform, release } = await body();
      if (typeof platform !== "string" || platform === "") throw new HttpFailure(400, "platform is required");
      if (release === null) delete state.versions[platform];
      else if (release && typeof release === "object" && !Array.isArray(release) && typeof release.version === "string")
        state.versions[platform] = release as JsonObject;
      else throw new HttpFailure(400, "release needs a version, or null");
      return noContent();
    },
  },
];
