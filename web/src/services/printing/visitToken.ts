// The visit-verification token printed as a QR code on the customer copy.
import { BackendError, backendRequest } from "../../clients/cloud/backendRequest";

export const VISIT_TOKEN_TIMEOUT_MS = 20000;

export interface VisitToken {
  available: boolean;
  tokenId?: string;
  qrPayload?: string;
  expiresAt?: string;
  visitChannel?: string;
  rotated?: boolean;
  reasonCode?: string;
  message?: string;
}

function either(record: Record<string, unknown>, camel: string, snake: string): string | undefined {
  const value = record[camel] ?? record[snake];
  return typeof value === "string" ? value : undefined;
}

export function readVisitToken(answer: unknown): VisitToken {
  if (typeof answer !== "object" || answer === null || Array.isArray(answer)) {
    return { available: false, reasonCode: "server" };
  }
  const record = answer as Record<string, unknown>;
  return {
    available: record.available === true,
    tokenId: either(record, "tokenId", "token_id"),
    qrPayload: either(record, "qrPayload", "qr_payload"),
    expiresAt: either(record, "expiresAt", "expires_at"),
    visitChannel: either(record, "visitChannel", "visit_channel"),
    rotated: record.rotated === true,
    reasonCode: either(record, "reasonCode", "reason_code"),
    message: typeof record.message === "string" ? record.message : undefined,
  };
}

/** Asks the cloud for a token; nothing when the cloud cannot be reached. */
export async function requestVisitToken(
  orderId: string,
  tenantId: string,
  rotate: boolean,
): Promise<VisitToken | null> {
  const path =
    "/orders/" +
    encodeURIComponent(orderId) +
    "/visit-verification/issue?tenantId=" +
    encodeURIComponent(tenantId) +
    (rotate ? "" : "&rotate=false");
  try {
    const answer = await backendRequest<unknown>(path, {
      method: "POST",
      body: {},
      tenantId,
      timeoutMs: VISIT_TOKEN_TIMEOUT_MS,
    });
    return readVisitToken(answer);
  } catch (e) {
    if (e instanceof BackendError && e.status !== undefined && e.status >= 400) {
      return { available: false, reasonCode: "http_error", message: e.message.slice(0, 200) };
    }
    // An answer that is not JSON.
    if (e instanceof SyntaxError) return { available: false, reasonCode: "server" };
    return null;
  }
}

/** The token, or nothing when it takes longer than `waitMs`. */
export function visitTokenWithin(
  orderId: string,
  tenantId: string,
  rotate: boolean,
  waitMs: number,
): Promise<VisitToken | null> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), waitMs);
    requestVisitToken(orderId, tenantId, rotate).then(
      (token) => {
        clearTimeout(timer);
        resolve(token);
      },
      () => {
        clearTimeout(timer);
        resolve(null);
      },
    );
  });
}
