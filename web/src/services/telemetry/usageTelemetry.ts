// Usage events for the cloud: first launch or session start, login and
// session end with its length. Failures are logged and otherwise ignored.
import { backendRequest } from "../../clients/cloud/backendRequest";
import { isInsideHost } from "../../clients/host/bridge";
import { getPlatform } from "../../clients/host/appInfo";
import { getAppVersion } from "../../clients/host/commands";
import { logger } from "./logger";

export const LAUNCH_FLAG_KEY = "app_has_launched";

function stored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function platformWord(osName: string | null, userAgent: string): string {
  if (osName !== null) {
    if (osName === "darwin") return "mac";
    if (osName === "linux") return "linux";
    return "windows";
  }
  const agent = userAgent.toLowerCase();
  if (agent.includes("mac")) return "mac";
  if (agent.includes("linux")) return "linux";
  return "windows";
}

async function platform(): Promise<string> {
  let osName: string | null = null;
  if (isInsideHost()) {
    try {
      const answer: string = await getPlatform();
      osName = answer === "windows" ? "win32" : answer;
    } catch {
      osName = null;
    }
  }
  return platformWord(osName, navigator.userAgent);
}

async function version(): Promise<string> {
  if (isInsideHost()) {
    try {
      const v = await getAppVersion();
      if (v) return v;
    } catch {
      // The stored fallback follows.
    }
  }
  return stored("app_version") || "1.0.0";
}

export class UsageTelemetry {
  private sessionStart: number | null = null;
  private launchTracked = false;

  constructor(private readonly now: () => number = () => Date.now()) {}

  private async send(tenantId: string, action: string, extra: Record<string, unknown> = {}): Promise<void> {
    await backendRequest("/telemetry/event", {
      method: "POST",
      body: { tenantId, platform: await platform(), version: await version(), action, ...extra },
    });
  }

  async trackFirstLaunch(tenantId: string): Promise<void> {
    if (this.launchTracked) return;
    this.launchTracked = true;
    try {
      const first = stored(LAUNCH_FLAG_KEY) === null;
      this.sessionStart = this.now();
      await this.send(tenantId, first ? "first_launch" : "session_start");
      if (first) localStorage.setItem(LAUNCH_FLAG_KEY, "true");
      logger.info(first ? "First launch tracked" : "Session start tracked");
    } catch (e) {
      logger.error("Failed to track first launch", e);
    }
  }

  async trackLogin(tenantId: string): Promise<void> {
    try {
      this.sessionStart = this.now();
      await this.send(tenantId, "login");
      logger.info("Login tracked");
    } catch (e) {
      logger.error("Failed to track login", e);
    }
  }

  async trackSessionEnd(tenantId: string): Promise<void> {
    if (this.sessionStart === null) return;
    const sessionDuration = Math.floor((this.now() - this.sessionStart) / 1000);
    this.sessionStart = null;
    try {
      await this.send(tenantId, "session_end", { sessionDuration });
      logger.info("Session end tracked");
    } catch (e) {
      logger.error("Failed to track session end", e);
    }
  }
}

export const usageTelemetry = new UsageTelemetry();
