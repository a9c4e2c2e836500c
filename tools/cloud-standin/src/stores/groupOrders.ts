// Group orders as the fixture gives them, with real times.
import type { JsonObject } from "../json.js";

/** A fixture group with `minutesAgo` and `expiresInMinutes` gets real times. */
export function fixtureGroupOrder(raw: JsonObject, startedAt: number): JsonObject {
  const { minutesAgo, expiresInMinutes, ...group } = raw;
  const createdAt = new Date(startedAt - (typeof minutesAgo === "number" ? minutesAgo : 0) * 60000).toISOString();
  const expires = startedAt + (typeof expiresInMinutes === "number" ? expiresInMinutes : 30) * 60000;
  return { status: "open", items: [], members: [], ...group, createdAt, updatedAt: createdAt, expiresAt: new Date(expires).toISOString() };
}
