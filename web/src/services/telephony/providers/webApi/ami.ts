// The phone system's manager interface (AMI) over the host's line socket:
// Login, ringing channels as calls, Ping for health, Logoff.
import { hasTelephonySockets } from "../../../../clients/host/telephony";
import * as host from "../../../../clients/host/telephony";
import { errorText } from "../../serviceLog";
import { ProviderError } from "../baseProvider";
import type { ProviderConfig } from "../types";
import type { HealthAnswer, PhoneSystemTransport, ReportedCall } from "./transport";

export const AMI_LOGIN_TIMEOUT_MS = 3000;
export const AMI_PING_TIMEOUT_MS = 2000;
const READ_WAIT_MS = 1000;

export interface AmiSocket {
  write(text: string): Promise<void>;
  /** What arrived within `timeoutMs` ("" for nothing); rejects once the line closed. */
  read(timeoutMs: number): Promise<string>;
  close(): Promise<void>;
}

export type AmiSocketFactory = (host: string, port: number) => Promise<AmiSocket>;

/** The host's AMI socket, limited to the saved phone system; null without one. */
export function hostAmiSocketFactory(): AmiSocketFactory | null {
  if (!hasTelephonySockets()) return null;
  return async (server, port) => {
    await host.setPhoneSystem({ host: server, port });
    const { socketId } = await host.amiConnect(server, port);
    return {
      write: (text) => host.amiWrite(socketId, text),
      read: (timeoutMs) => host.amiRead(socketId, timeoutMs),
      close: () => host.amiClose(socketId),
    };
  };
}

/** One action: "Name: value" lines ending in CR LF, closed by an empty line. */
export function amiAction(lines: [string, string][]): string {
  return lines.map(([name, value]) => `${name}: ${value}\r\n`).join("") + "\r\n";
}

/** A block's header value, the name matched in any case. */
export function amiHeader(block: string, name: string): string | undefined {
  const wanted = name.toLowerCase();
  for (const line of block.split(/\r?\n/)) {
    const colon = line.indexOf(":");
    if (colon > 0 && line.slice(0, colon).trim().toLowerCase() === wanted)
      return line.slice(colon + 1).trim();
  }
  return undefined;
}

/** Splits a growing buffer into complete blocks (ended by an empty line) and what is left. */
export function splitBlocks(buffer: string): { blocks: string[]; rest: string } {
  const parts = buffer.split(/\r?\n\r?\n/);
  const rest = parts.pop() ?? "";
  return { blocks: parts.filter((p) => p.trim() !== ""), rest };
}

/** A ringing channel as a call, or null for any other block. */
export function ringingCall(block: string): ReportedCall | null {
  const event = amiHeader(block, "Event")?.toLowerCase();
  if (event !== "newstate" && event !== "newchannel") return null;
  const ringing =
    amiHeader(block, "ChannelStateDesc")?.toLowerCase() === "ring" ||
    amiHeader(block, "ChannelState") === "4";
  if (!ringing) return null;
  const number = amiHeader(block, "CallerIDNum") || amiHeader(block, "CallerID") || "";
  if (!number) return null;
  const name = amiHeader(block, "CallerIDName");
  return {
    callId: amiHeader(block, "Uniqueid") || `ami-${Date.now()}`,
    number,
    ...(name && name !== "<unknown>" ? { displayName: name } : {}),
  };
}

type Waiter = { test: (block: string) => boolean; resolve: (ok: boolean) => void };

export class AmiTransport implements PhoneSystemTransport {
  private socket: AmiSocket | null = null;
  private buffer = "";
  private waiters: Waiter[] = [];
  private onCall: ((call: ReportedCall) => void) | null = null;
  private reading = false;
  private version: string | null = null;

  constructor(
    private readonly sockets: () => AmiSocketFactory | null,
    /** Runs after a successful login (FreePBX asks its REST API for the version). */
    private readonly afterLogin?: (config: ProviderConfig) => Promise<string | null>,
    private readonly onClosed?: (error: Error) => void,
  ) {}

  async authenticate(config: ProviderConfig): Promise<void> {
    const server = String(config.server ?? "").trim();
    const user = String(config.username ?? "").trim();
    const secret = String(config.password ?? "");
    if (!server || !user || !secret) throw new ProviderError("AMI host/username/password required", false);
    const factory = this.sockets();
    if (!factory) throw new ProviderError("AMI socket not available", false);
    await this.disconnect();
    const port = Number(config.port) > 0 ? Number(config.port) : 5038;
    try {
      this.socket = await factory(server, port);
    } catch (error) {
      throw new ProviderError(errorText(error), true);
    }
    this.buffer = "";
    void this.readLoop(this.socket);
    const accepted = this.waitFor(
      (b) => /Response:\s*Success/i.test(b) || /Authentication accepted/i.test(b),
      AMI_LOGIN_TIMEOUT_MS,
      (b) => /Response:\s*Error/i.test(b),
    );
    await this.socket.write(
      amiAction([
        ["Action", "Login"],
        ["Username", user],
        ["Secret", secret],
        ["Events", "on"],
      ]),
    );
    if (!(await accepted)) {
      await this.disconnect();
      throw new ProviderError("AMI login failed", false);
    }
    if (this.afterLogin) this.version = await this.afterLogin(config).catch(() => null);
  }

  /** Resolves true on the first block `accept` takes, false on `refuse`, the time-out or a close. */
  private waitFor(
    accept: (block: string) => boolean,
    timeoutMs: number,
    refuse?: (block: string) => boolean,
  ) {
    return new Promise<boolean>((resolve) => {
      const done = (ok: boolean) => {
        clearTimeout(timer);
        this.waiters = this.waiters.filter((w) => w !== waiter);
        resolve(ok);
      };
      const timer = setTimeout(() => done(false), timeoutMs);
      const waiter: Waiter = {
        test: (block) => {
          if (accept(block)) done(true);
          else if (refuse?.(block)) done(false);
          else return false;
          return true;
        },
        resolve: done,
      };
      this.waiters.push(waiter);
    });
  }

  private async readLoop(socket: AmiSocket): Promise<void> {
    if (this.reading) return;
    this.reading = true;
    try {
      while (this.socket === socket) {
        let data: string;
        try {
          data = await socket.read(READ_WAIT_MS);
        } catch (error) {
          if (this.socket === socket) {
            this.socket = null;
            for (const w of [...this.waiters]) w.resolve(false);
            this.onClosed?.(new ProviderError(errorText(error) || "AMI connection closed", true));
          }
          return;
        }
        if (!data) continue;
        const { blocks, rest } = splitBlocks(this.buffer + data);
        this.buffer = rest;
        for (const block of blocks) this.handle(block);
      }
    } finally {
      this.reading = false;
    }
  }

  private handle(block: string): void {
    for (const waiter of [...this.waiters]) if (waiter.test(block)) return;
    const call = ringingCall(block);
    if (call) this.onCall?.(call);
  }

  listen(onCall: (call: ReportedCall) => void): void {
    this.onCall = onCall;
  }

  async health(): Promise<HealthAnswer> {
    const socket = this.socket;
    if (!socket) return { healthy: false, message: "AMI not connected" };
    const pong = this.waitFor(
      (b) => /Ping:\s*Pong/i.test(b) || /Response:\s*Success/i.test(b),
      AMI_PING_TIMEOUT_MS,
    );
    try {
      await socket.write(amiAction([["Action", "Ping"]]));
    } catch (error) {
      return { healthy: false, message: errorText(error) };
    }
    return (await pong)
      ? { healthy: true, message: "Pong" }
      : { healthy: false, message: "AMI ping timeout" };
  }

  async disconnect(): Promise<void> {
    const socket = this.socket;
    this.socket = null;
    this.onCall = null;
    for (const w of [...this.waiters]) w.resolve(false);
    if (!socket) return;
    await socket.write(amiAction([["Action", "Logoff"]])).catch(() => undefined);
    await socket.close().catch(() => undefined);
  }

  remoteVersion(): string | null {
    return this.version;
  }
}
