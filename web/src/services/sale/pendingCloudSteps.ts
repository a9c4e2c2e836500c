// A sale's customer upsert and loyalty award the cloud has not taken yet:
// kept in local storage before they are tried, and tried again on a timer and
// when the connection returns until the cloud answers, also after a reload
// or a restart. One award is kept per order and the cloud books one per
// order (an award sent again answers "already earned"), so no retry awards
// points twice.
import { loyaltyService, type LoyaltyObject } from "../loyalty/loyaltyService";

export const PENDING_CLOUD_STEPS_KEY = "cvl_pending_cloud_steps";
export const CLOUD_STEPS_RETRY_MS = 15000;
const MAX_KEPT = 200;

export type CloudStep =
  | { kind: "customer"; tenantId: string; name: string; phone: string }
  | {
      kind: "loyalty";
      tenantId: string;
      orderId: string;
      orderTotal: number;
      customerPhone: string;
      customerName: string;
    };

export type PendingCloudStep = CloudStep & { keptAt: string };

export interface CloudStepSender {
  /** Rejects when the cloud did not take it. */
  send(step: CloudStep): Promise<unknown>;
}

/** The award's body, as the till has always sent it. */
function earnBody(step: Extract<CloudStep, { kind: "loyalty" }>): LoyaltyObject {
  const body: LoyaltyObject = {
    orderId: step.orderId,
    orderTotal: step.orderTotal,
    customerPhone: step.customerPhone,
  };
  if (step.customerName.trim() !== "") body.customerName = step.customerName;
  return body;
}

const defaultSender: CloudStepSender = {
  send: (step) =>
    step.kind === "customer"
      ? loyaltyService.upsertCustomer(step.tenantId, { name: step.name, phone: step.phone })
      : loyaltyService.earn(step.tenantId, earnBody(step)),
};

/** The award for a paid order, or null when it earns nothing (no phone, no total, no order). */
export function loyaltyStep(input: {
  tenantId?: string | null;
  orderId?: string | null;
  orderTotal: number;
  customerPhone?: string | null;
  customerName?: string | null;
}): CloudStep | null {
  const phone = (input.customerPhone ?? "").trim();
  if (!input.tenantId || !input.orderId || phone === "" || !(input.orderTotal > 0)) return null;
  return {
    kind: "loyalty",
    tenantId: input.tenantId,
    orderId: input.orderId,
    orderTotal: input.orderTotal,
    customerPhone: phone,
    customerName: input.customerName ?? "",
  };
}

/** One kept copy per customer and per order's award. */
function keyOf(step: CloudStep): string {
  return [step.kind, step.tenantId, step.kind === "customer" ? step.phone : step.orderId].join("\u0000");
}

function isStep(value: unknown): value is PendingCloudStep {
  if (!value || typeof value !== "object") return false;
  const s = value as Record<string, unknown>;
  if (typeof s.tenantId !== "string" || typeof s.keptAt !== "string") return false;
  if (s.kind === "customer") return typeof s.name === "string" && typeof s.phone === "string";
  return (
    s.kind === "loyalty" &&
    typeof s.orderId === "string" &&
    typeof s.orderTotal === "number" &&
    typeof s.customerPhone === "string" &&
    typeof s.customerName === "string"
  );
}

export function readPendingCloudSteps(): PendingCloudStep[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(PENDING_CLOUD_STEPS_KEY) ?? "[]");
    return Array.isArray(parsed) ? parsed.filter(isStep) : [];
  } catch {
    return [];
  }
}

function writePending(list: readonly PendingCloudStep[]): void {
  try {
    if (list.length === 0) localStorage.removeItem(PENDING_CLOUD_STEPS_KEY);
    else localStorage.setItem(PENDING_CLOUD_STEPS_KEY, JSON.stringify(list.slice(-MAX_KEPT)));
  } catch {
    // A full storage: the step is lost only if the page closes before the cloud takes it.
  }
}

/** Drops this copy only: a newer one kept meanwhile stays. */
function drop(step: PendingCloudStep): void {
  writePending(
    readPendingCloudSteps().filter((s) => !(keyOf(s) === keyOf(step) && s.keptAt === step.keptAt)),
  );
}

/** Steps whose try is under way: the timer leaves them to it, so one award is never sent twice at once. */
const trying = new Set<string>();
let timer: ReturnType<typeof setInterval> | null = null;
let onOnline: (() => void) | null = null;
let flushing: Promise<number> | null = null;

function startRetrying(sender: CloudStepSender): void {
  if (timer !== null || typeof window === "undefined") return;
  const run = () => void flushOnce(sender).catch(() => undefined);
  timer = setInterval(run, CLOUD_STEPS_RETRY_MS);
  onOnline = run;
  window.addEventListener("online", run);
}

function stopRetrying(): void {
  if (timer !== null) clearInterval(timer);
  if (onOnline) window.removeEventListener("online", onOnline);
  timer = null;
  onOnline = null;
}

/** Sends every kept step not being tried; answers how many the cloud took. */
export async function flushPendingCloudSteps(sender: CloudStepSender = defaultSender): Promise<number> {
  let sent = 0;
  for (const step of readPendingCloudSteps()) {
    const key = keyOf(step);
    if (trying.has(key)) continue;
    trying.add(key);
    try {
      await sender.send(step);
      drop(step);
      sent++;
    } catch {
      // Kept: the next round tries it again.
    } finally {
      trying.delete(key);
    }
  }
  if (readPendingCloudSteps().length === 0) stopRetrying();
  return sent;
}

function flushOnce(sender: CloudStepSender): Promise<number> {
  if (!flushing) flushing = flushPendingCloudSteps(sender).finally(() => (flushing = null));
  return flushing;
}

/**
 * Keeps the step before its first try, which the caller makes; the answered
 * function ends that try: true drops the step, false leaves it to the timer.
 */
export function keepCloudStep(
  step: CloudStep,
  sender: CloudStepSender = defaultSender,
): (answered: boolean) => void {
  const full: PendingCloudStep = { ...step, keptAt: new Date().toISOString() };
  const key = keyOf(full);
  writePending([...readPendingCloudSteps().filter((s) => keyOf(s) !== key), full]);
  trying.add(key);
  let ended = false;
  return (answered) => {
    if (ended) return;
    ended = true;
    trying.delete(key);
    if (answered) drop(full);
    else startRetrying(sender);
  };
}

/** Starts the timer for steps kept before a reload or a restart. */
export function resumePendingCloudSteps(sender: CloudStepSender = defaultSender): void {
  if (readPendingCloudSteps().length === 0) return;
  startRetrying(sender);
  void flushOnce(sender).catch(() => undefined);
}
