// One real-time hub connection per page, shared by every screen: connect on
// first use, join the tenant's group, stop a little after the last
// subscriber leaves. Every hub failure is silent; screens also poll.
import type { HubConnection } from "@microsoft/signalr";
import { tokenManager } from "../cloud/tokenManager";
import { hubUrl } from "./hubUrl";

export const RECONNECT_DELAYS_MS = [0, 2000, 10000, 30000];
export const STOP_DELAY_MS = 5000;

export type HubRecord = unknown;
export type HubHandler = (record: HubRecord) => unknown;

export interface GatewayHandlers {
  onOrderCreated?: HubHandler;
  onOrderStatusChanged?: HubHandler;
  onReservationCreated?: HubHandler;
  onReconnected?: () => unknown;
}

/** The part of a hub connection the gateway uses. */
export interface HubConnectionLike {
  readonly state: string;
  start(): Promise<void>;
  stop(): Promise<void>;
  invoke(method: string, ...args: unknown[]): Promise<unknown>;
  on(method: string, handler: (record: HubRecord) => void): void;
  onreconnected(callback: () => void): void;
}

export type ConnectionFactory = () => HubConnectionLike;

/** The hub client's connection states (its own names), as far as the gateway tests them. */
export const HubConnectionState = { Disconnected: "Disconnected", Connected: "Connected" } as const;

/**
 * A hub connection whose client library loads with its first start: the
 * library is large and most screens, the sign-in screen first, never open a
 * connection. Handlers given before the load are passed on once it is built.
 */
class LazyHubConnection implements HubConnectionLike {
  private inner: HubConnection | null = null;
  private readonly handlers: [string, (record: HubRecord) => void][] = [];
  private readonly reconnected: (() => void)[] = [];

  get state(): string {
    return this.inner?.state ?? HubConnectionState.Disconnected;
  }

  async start(): Promise<void> {
    if (!this.inner) {
      const { HubConnectionBuilder, LogLevel } = await import("@microsoft/signalr");
      const inner = new HubConnectionBuilder()
        .withUrl(hubUrl(), { accessTokenFactory: () => tokenManager.getToken() ?? "" })
        .withAutomaticReconnect(RECONNECT_DELAYS_MS)
        .configureLogging(LogLevel.Warning)
        .build();
      for (const [method, handler] of this.handlers) inner.on(method, handler);
      for (const callback of this.reconnected) inner.onreconnected(callback);
      this.inner = inner;
    }
    await this.inner.start();
  }

  async stop(): Promise<void> {
    await this.inner?.stop();
  }

  invoke(method: string, ...args: unknown[]): Promise<unknown> {
    return this.inner ? this.inner.invoke(method, ...args) : Promise.reject(new Error("not connected"));
  }

  on(method: string, handler: (record: HubRecord) => void): void {
    if (this.inner) this.inner.on(method, handler);
    else this.handlers.push([method, handler]);
  }

  onreconnected(callback: () => void): void {
    if (this.inner) this.inner.onreconnected(callback);
    else this.reconnected.push(callback);
  }
}

export function signalRConnection(): HubConnectionLike {
  return new LazyHubConnection();
}

const HUB_EVENTS = [
  ["OrderCreated", "onOrderCreated"],
  ["OrderStatusChanged", "onOrderStatusChanged"],
  ["ReservationCreated", "onReservationCreated"],
] as const;

type EventHandlerName = (typeof HUB_EVENTS)[number][1];

export class RealtimeGateway {
  private connection: HubConnectionLike | null = null;
  private starting: Promise<void> | null = null;
  private joinedTenant: string | null = null;
  private lastTenant: string | null = null;
  private stopTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly handlers: Record<EventHandlerName, Set<HubHandler>> = {
    onOrderCreated: new Set(),
    onOrderStatusChanged: new Set(),
    onReservationCreated: new Set(),
  };

  constructor(private readonly createConnection: ConnectionFactory = signalRConnection) {}

  subscribe(tenantId: string | null | undefined, handlers: GatewayHandlers): () => void {
    if (!tenantId) return () => {};
    const added: [EventHandlerName, HubHandler][] = [];
    for (const [, name] of HUB_EVENTS) {
      const handler = handlers[name];
      if (handler) {
        this.handlers[name].add(handler);
        added.push([name, handler]);
      }
    }
    this.ensure(tenantId).then(
      () => {
        try {
          Promise.resolve(handlers.onReconnected?.()).catch(() => {});
        } catch {
          // A subscriber's failure is its own.
        }
      },
      () => {},
    );
    let done = false;
    return () => {
      if (done) return;
      done = true;
      for (const [name, handler] of added) this.handlers[name].delete(handler);
      this.scheduleStopWhenIdle();
    };
  }

  /** Starts a dropped connection again while screens still listen (a fleet command asks for it). */
  reconnect(): void {
    if (!this.lastTenant || !this.hasHandlers()) return;
    if (this.connection && this.connection.state !== HubConnectionState.Disconnected) return;
    this.ensure(this.lastTenant).catch(() => {});
  }

  getConnectionState(): string {
    return this.connection?.state ?? HubConnectionState.Disconnected;
  }

  private hasHandlers(): boolean {
    return Object.values(this.handlers).some((set) => set.size > 0);
  }

  private deliver(name: EventHandlerName, record: HubRecord): void {
    for (const handler of [...this.handlers[name]]) {
      try {
        Promise.resolve(handler(record)).catch(() => {});
      } catch {
        // One handler's failure does not stop the others.
      }
    }
  }

  private build(tenantId: string): HubConnectionLike {
    const connection = this.createConnection();
    for (const [method, name] of HUB_EVENTS) connection.on(method, (record) => this.deliver(name, record));
    connection.onreconnected(() => {
      void this.join(connection, tenantId);
    });
    return connection;
  }

  private async ensure(tenantId: string): Promise<void> {
    this.cancelStop();
    this.lastTenant = tenantId;
    if (!this.connection) this.connection = this.build(tenantId);
    const connection = this.connection;
    if (!this.starting && connection.state === HubConnectionState.Disconnected) {
      const starting = connection.start().then(() => this.join(connection, tenantId));
      this.starting = starting;
      starting.then(
        () => this.forgetStart(starting),
        () => this.forgetStart(starting),
      );
    }
    if (this.starting) await this.starting;
    else if (this.joinedTenant !== tenantId) await this.join(connection, tenantId);
  }

  private forgetStart(starting: Promise<void>): void {
    if (this.starting === starting) this.starting = null;
  }

  private async join(connection: HubConnectionLike, tenantId: string): Promise<void> {
    if (connection.state !== HubConnectionState.Connected) return;
    try {
      await connection.invoke("JoinTenant", tenantId);
      if (this.connection === connection) this.joinedTenant = tenantId;
    } catch {
      // Joining again happens on the next subscribe or reconnect.
    }
  }

  private cancelStop(): void {
    if (this.stopTimer !== null) clearTimeout(this.stopTimer);
    this.stopTimer = null;
  }

  private scheduleStopWhenIdle(): void {
    if (this.hasHandlers() || !this.connection) return;
    this.cancelStop();
    this.stopTimer = setTimeout(() => {
      this.stopTimer = null;
      if (this.hasHandlers() || !this.connection) return;
      const connection = this.connection;
      const starting = this.starting ?? Promise.resolve();
      this.connection = null;
      this.starting = null;
      this.joinedTenant = null;
      starting
        .catch(() => {})
        .then(() => connection.stop())
        .catch(() => {});
    }, STOP_DELAY_MS);
  }
}

export const realtimeGateway = new RealtimeGateway();

if (typeof window !== "undefined") {
  window.addEventListener("cvl:signalr-reconnect", () => realtimeGateway.reconnect());
}
