// Asks this station's host to run the LAN server and to broadcast order
// events to the screens listening on it. One instance per page.
import { HostCommandError } from "../../clients/host/bridge";
import {
  broadcastOrder,
  broadcastOrderStatusUpdate,
  startLocalWebsocketServer,
} from "../../clients/host/commands";
import { readRestaurantSettingsLocal } from "../settings/settingsMirror";

export const LAN_SERVER_PORT = 8765;

/** The station key of the settings mirror, when the restaurant has one. */
function mirroredStationKey(): string | undefined {
  const key = String(readRestaurantSettingsLocal()?.stationKey ?? "").trim();
  return key === "" ? undefined : key;
}

// The host's bind failure when the port is taken: the server then runs
// already, here or in another process. Other bind failures are failures.
function meansAlreadyRunning(e: unknown): boolean {
  return e instanceof HostCommandError && e.code === "already_running";
}

export class OrderBroadcastService {
  private static instance: OrderBroadcastService | null = null;

  readonly serverPort = LAN_SERVER_PORT;
  readonly deviceType: string;
  private isServerStarted = false;
  private initializationPromise: Promise<void> | null = null;

  private constructor(deviceType: string) {
    this.deviceType = deviceType;
  }

  /** The page's single instance; the first call's device type holds. */
  static getInstance(deviceType: string = "pos"): OrderBroadcastService {
    OrderBroadcastService.instance ??= new OrderBroadcastService(deviceType);
    return OrderBroadcastService.instance;
  }

  /** For tests: forgets the page's instance. */
  static resetForTests(): void {
    OrderBroadcastService.instance = null;
  }

  initialize(): Promise<void> {
    if (this.initializationPromise) return this.initializationPromise;
    if (this.isServerStarted) return Promise.resolve();
    this.initializationPromise = (async () => {
      try {
        await this.startServer();
        this.isServerStarted = true;
      } finally {
        this.initializationPromise = null;
      }
    })();
    return this.initializationPromise;
  }

  /**
   * Hands the host the station key of the settings mirror now: a start while
   * the server runs changes its key. Nothing happens before the first start.
   */
  async applyStationKey(): Promise<void> {
    if (this.isServerStarted) await this.startServer();
  }

  /** Starts the host's server with the mirror's station key; already running counts as started. */
  private async startServer(): Promise<void> {
    const stationKey = mirroredStationKey();
    try {
      await startLocalWebsocketServer({
        port: this.serverPort,
        deviceName: this.deviceType + "-" + Date.now(),
        deviceType: this.deviceType,
        ...(stationKey ? { stationKey } : {}),
      });
    } catch (e) {
      if (!meansAlreadyRunning(e)) throw e;
    }
  }

  private async ensureStarted(): Promise<boolean> {
    if (this.isServerStarted) return true;
    try {
      await this.initialize();
      return true;
    } catch {
      return false;
    }
  }

  async broadcastOrder(order: unknown, source: string): Promise<void> {
    if (!(await this.ensureStarted())) return;
    try {
      await broadcastOrder({ order, source });
    } catch {
      // The broadcasting screen is never told; listeners also get orders from the cloud.
    }
  }

  async broadcastOrderStatusUpdate(orderId: string, status: string): Promise<void> {
    if (!(await this.ensureStarted())) return;
    try {
      await broadcastOrderStatusUpdate({ orderId, status });
    } catch {
      // As above: swallowed.
    }
  }

  /** Clears the flag only: the host's server has no stop and keeps running. */
  stop(): void {
    this.isServerStarted = false;
  }

  isServerRunning(): boolean {
    return this.isServerStarted;
  }
}
