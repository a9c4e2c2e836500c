// The client of the cloud's support assistant.
import { backendRequest } from "../../clients/cloud/backendRequest";

export const ASSISTANT_TIMEOUT_MS = 90000;

export interface AssistantQuestion {
  message: string;
  conversationId?: string | null;
  language?: string;
  requestEscalation?: boolean;
  deviceEvidence?: unknown;
  stationMode?: string;
}

export async function assistantStatus(): Promise<{ enabled: boolean }> {
  const answer = await backendRequest<{ enabled?: unknown }>("/ai-support/status");
  return { enabled: answer?.enabled === true };
}

export async function askAssistant(q: AssistantQuestion): Promise<{ reply: string }> {
  const answer = await backendRequest<{ reply?: unknown }>("/ai-support/chat", {
    method: "POST",
    timeoutMs: ASSISTANT_TIMEOUT_MS,
    body: {
      message: q.message,
      conversationId: q.conversationId ?? null,
      language: q.language ?? "en",
      requestEscalation: q.requestEscalation ?? false,
      deviceEvidence: q.deviceEvidence ?? null,
      stationMode: q.stationMode ?? null,
    },
  });
  return { reply: typeof answer?.reply === "string" ? answer.reply : "" };
}
