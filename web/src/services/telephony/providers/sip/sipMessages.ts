// Reading the parts of a SIP message Generic SIP needs: header values, the
// caller of an INVITE and the time a registrar granted.
import type { SipMessage } from "./userAgent";

/** The first value of a header (names are matched in any case). */
export function header(message: SipMessage, name: string): string | undefined {
  const wanted = name.toLowerCase();
  for (const [key, values] of Object.entries(message.headers))
    if (key.toLowerCase() === wanted && values.length > 0) return values[0];
  return undefined;
}

/** The URI of a name-address ("Name" <sip:…>;tag=…) or of a bare addr-spec. */
export function addressUri(value: string): string {
  const open = value.indexOf("<");
  if (open >= 0) {
    const close = value.indexOf(">", open);
    return value.slice(open + 1, close < 0 ? undefined : close).trim();
  }
  return value.split(";")[0].trim();
}

/** The display name of a name-address, unquoted and trimmed. */
export function addressName(value: string): string {
  const open = value.indexOf("<");
  if (open <= 0) return "";
  let name = value.slice(0, open).trim();
  if (name.startsWith('"') && name.endsWith('"') && name.length >= 2)
    name = name.slice(1, -1).replace(/\\(.)/g, "$1");
  return name.trim();
}

/** The user part of a sip:, sips: or tel: URI (a tel: URI is all user part). */
export function uriUser(uri: string): string {
  const bare = uri.replace(/^(sips?|tel):/i, "");
  const at = bare.indexOf("@");
  if (at >= 0) return bare.slice(0, at).split(";")[0];
  return /^(sips?):/i.test(uri) ? "" : bare.split(";")[0];
}

/** The caller's number as the INVITE carries it: P-Asserted-Identity, Remote-Party-ID, then From. */
export function inviteCaller(request: SipMessage): { number: string; displayName: string } {
  const from = header(request, "from") ?? "";
  const displayName = addressName(from);
  for (const name of ["p-asserted-identity", "remote-party-id"]) {
    const value = header(request, name);
    const user = value ? uriUser(addressUri(value)) : "";
    if (user.trim()) return { number: user.trim(), displayName };
  }
  return { number: uriUser(addressUri(from)).trim(), displayName };
}

/** The `name=value` parameter of a header value, or undefined. */
export function headerParam(value: string, name: string): string | undefined {
  const wanted = name.toLowerCase();
  const afterUri = value.includes(">") ? value.slice(value.lastIndexOf(">") + 1) : value;
  for (const part of afterUri.split(";").slice(1)) {
    const [key, raw] = part.split("=");
    if (key.trim().toLowerCase() === wanted) return raw?.trim();
  }
  return undefined;
}
