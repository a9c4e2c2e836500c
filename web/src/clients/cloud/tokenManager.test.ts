import { beforeEach, describe, expect, it } from "vitest";
import { setTokenManagerStationMode, tokenManager } from "./tokenManager";

beforeEach(() => localStorage.clear());

describe("token namespaces", () => {
  it("never reads another station's tokens", () => {
    localStorage.setItem("cvl.station.admin.auth_token", "manager");
    localStorage.setItem("cvl.station.admin.refresh_token", "manager-refresh");
    for (const mode of ["pos", "kiosk", "kitchen", "customer", "tablet"] as const) {
      setTokenManagerStationMode(mode);
      expect([
        tokenManager.getToken(),
        tokenManager.getRefreshToken(),
        tokenManager.isAuthenticated(),
      ]).toEqual([null, null, false]);
    }
    setTokenManagerStationMode("admin");
    expect(tokenManager.getRefreshToken()).toBe("manager-refresh");
  });

  it("writes and clears only the own namespace", () => {
    localStorage.setItem("cvl.station.admin.auth_token", "manager");
    setTokenManagerStationMode("pos");
    tokenManager.setToken("till");
    tokenManager.setRefreshToken("till-refresh");
    expect(localStorage.getItem("cvl.station.pos.auth_token")).toBe("till");
    tokenManager.clear();
    expect(localStorage.getItem("cvl.station.pos.auth_token")).toBeNull();
    expect(localStorage.getItem("cvl.station.pos.refresh_token")).toBeNull();
    expect(localStorage.getItem("cvl.station.admin.auth_token")).toBe("manager");
  });

  it("moves the bare legacy tokens into the first station that reads them, once", () => {
    localStorage.setItem("auth_token", "old");
    localStorage.setItem("refresh_token", "old-refresh");
    setTokenManagerStationMode("kitchen");
    expect(tokenManager.getToken()).toBe("old");
    expect(tokenManager.getRefreshToken()).toBe("old-refresh");
    expect(localStorage.getItem("auth_token")).toBeNull();
    expect(localStorage.getItem("cvl.station.kitchen.auth_token")).toBe("old");
    setTokenManagerStationMode("pos");
    expect(tokenManager.getToken()).toBeNull();
  });

  it("an own token wins over a legacy one, which stays untouched", () => {
    localStorage.setItem("auth_token", "old");
    setTokenManagerStationMode("pos");
    tokenManager.setToken("new");
    expect(tokenManager.getToken()).toBe("new");
    expect(localStorage.getItem("auth_token")).toBe("old");
  });
});
