// @vitest-environment node
import { describe, expect, it } from "vitest";
import { httpErrorText } from "./httpErrorText";

const longHtml = "<html>\n  <body>\n" + "x ".repeat(200) + "</body></html>";

describe("httpErrorText", () => {
  it.each<[string, number, string | undefined, string, string]>([
    [
      "a generic server message gives the status-only text",
      500,
      "Internal Server Error",
      '{"message":"Internal Server Error"}',
      "Request failed (500)",
    ],
    ["the status number as message", 502, "", '{"error":"502"}', "Request failed (502)"],
    ["the first present field", 400, "Bad Request", '{"title":"Bad title","detail":"d"}', "Bad title"],
    [
      "an empty first field gives the status text",
      400,
      "Bad Request",
      '{"error":"  ","message":"later"}',
      "Request failed (400): Bad Request",
    ],
    ["a long message is cut", 422, "", JSON.stringify({ error: "e".repeat(200) }), "e".repeat(180) + "…"],
    [
      "an HTML page collapsed to one line and cut",
      400,
      "Bad Request",
      longHtml,
      ("<html> <body> " + "x ".repeat(200)).slice(0, 180) + "…",
    ],
    ["a plain body", 409, "Conflict", "  order\n already   exists ", "order already exists"],
    [
      "a body of just the status",
      503,
      "Service Unavailable",
      "503",
      "Request failed (503): Service Unavailable",
    ],
    ["browser: empty body with a status text", 404, "Not Found", "", "Request failed (404): Not Found"],
    ["host: the status text is the status number", 404, "404", "", "Request failed (404)"],
    ["a generic status text is left out", 500, "internal server error", "", "Request failed (500)"],
    ["a JSON value that is not an object", 418, "", "42", "Request failed (418)"],
  ])("%s", (_, status, statusText, body, expected) => {
    expect(httpErrorText(status, statusText, body)).toBe(expected);
  });
});
