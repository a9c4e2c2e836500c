// The staff list, as the courier list and the staff screens read it: never with passwords.
import type { JsonObject } from "../state.js";
import { API, ok, type Route } from "./route.js";

export const staffRoutes: Route[] = [
  {
    method: "GET",
    access: "session",
    path: API + "/staff",
    handle: ({ state }) =>
      ok(
        state.staff.map(({ password: _password, ...staff }) => ({ ...staff, uid: staff.id }) as JsonObject),
      ),
  },
];
