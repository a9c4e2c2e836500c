// A live metrics socket for head-office monitoring; only built when the
// deployment names a monitoring address.
import { getSystemMetrics } from "../../clients/host/commands";

export const MAX_RECONNECTS = 5;

export interface Alert {
  type: string;
  severity: "critical" | "warning";
  message: string;
}

type Metrics = Record<string, Record<string, unknown> | undefined>;

function num(value: unknown): number | null {
  const n = Number(value);
  return value === null || value === undefined || !Number.isFinite(n) ? null : n;
}

export function metricAlerts(metrics: Metrics): Alert[] {
  const alerts: Alert[] = [];
  const diskFree = num(metrics.disk?.free);
  const ping = num(metrics.network?.ping);
  if (diskFree !== null && diskFree < 5)
    alerts.push({
      type: "critical_disk_space",
      severity: "critical",
      message: "Critical: Disk space is very low (" + diskFree.toFixed(2) + "GB free)",
    });
  if (metrics.hardware?.printer_online === false)
    alerts.push({ type: "printer_offline", severity: "critical", message: "Critical: Printer is offline" });
  if (ping !== null && ping > 1000)
    alerts.push({
      type: "high_network_latency",
      severity: "warning",
      message: "Warning: High network latency (" + ping + "ms)",
    });
  const over90: [string, unknown][] = [
    ["high_cpu_usage", metrics.cpu?.usage],
    ["high_memory_usage", metrics.memory?.usage],
    ["low_disk_space", metrics.disk?.usage],
  ];
  for (const [type, usage] of over90) {
    const n = num(usage);
    if (n !== null && n > 90) alerts.push({ type, severity: "warning", message: "Alert: " + type });
  }
  return alerts;
}

export class MonitoringClient {
  private socket: WebSocket | null = null;
  private attempts = 0;
  private timer: ReturnType<typeof setInterval> | null = null;
  private retry: ReturnType<typeof setTimeout> | null = null;
  private stopped = false;

  constructor(
    private readonly baseUrl: string,
    private readonly tenantId: string,
  ) {}

  start(periodMs = 30000): void {
    this.stopped = false;
    this.open(periodMs);
  }

  stop(): void {
    this.stopped = true;
    if (this.timer) clearInterval(this.timer);
    if (this.retry) clearTimeout(this.retry);
    this.timer = null;
    this.retry = null;
    try {
      this.socket?.close();
    } catch {
      // Already closed.
    }
    this.socket = null;
  }

  private open(periodMs: number): void {
    let socket: WebSocket;
    try {
      socket = new WebSocket(
        this.baseUrl.replace(/\/+$/, "") + "/monitoring/" + encodeURIComponent(this.tenantId),
      );
    } catch {
      return;
    }
    this.socket = socket;
    socket.onopen = () => {
      this.attempts = 0;
      void this.sendMetrics();
      this.timer = setInterval(() => void this.sendMetrics(), periodMs);
    };
    socket.onmessage = (event) => {
      try {
        const message = JSON.parse(String(event.data)) as { type?: string };
        if (message.type === "ping") socket.send(JSON.stringify({ type: "pong" }));
        else if (message.type === "request_metrics") void this.sendMetrics();
      } catch {
        // Not ours.
      }
    };
    socket.onclose = () => {
      if (this.timer) clearInterval(this.timer);
      this.timer = null;
      if (this.stopped || this.attempts >= MAX_RECONNECTS) return;
      const delay = Math.min(1000 * 2 ** this.attempts, 10000);
      this.attempts += 1;
      this.retry = setTimeout(() => this.open(periodMs), delay);
    };
  }

  private async sendMetrics(): Promise<void> {
    try {
      const m = (await getSystemMetrics()) as Metrics;
      const data = {
        tenantId: this.tenantId,
        timestamp: Date.now(),
        cpu: { usage: m.cpu?.usage, cores: m.cpu?.cores },
        memory: { usage: m.memory?.usage, free: m.memory?.free },
        disk: { usage: m.disk?.usage, free: m.disk?.free },
        network: { ip: m.network?.ip, ping: m.network?.ping },
        hardware: {
          printer_online: m.hardware?.printer_online,
          card_reader_connected: m.hardware?.card_reader_connected,
        },
        alerts: metricAlerts(m),
      };
      if (this.socket?.readyState === WebSocket.OPEN)
        this.socket.send(JSON.stringify({ type: "metrics", data }));
    } catch {
      // Metrics are best effort.
    }
  }
}
