/*
 * Turns a 401 or 407 answer into the credentials header that lets a request be sent again. The
 * challenge is split into a parameter map, checked for a nonce and a supported algorithm, and
 * hashed together with the user, method and URI. The caller's context carries the nonce count
 * between calls, so requests that answer the same nonce must share one context.
 */
#include "telephony/sip_digest.hpp"

#include <openssl/evp.h>

#include <cstdio>
#include <map>

#include "common/ids.hpp"
#include "common/text.hpp"

namespace cvl {

namespace {

// The name=value pairs after "Digest", values unquoted.
std::map<std::string, std::string> challenge_params(std::string_view value) {
  // Anything but a Digest challenge leaves the map empty, which the signing code reports as a
  // missing challenge. Names are lower-cased for lookup, and a repeated name keeps its last value.
  std::map<std::string, std::string> out;
  value = trim_ascii(value);
  if (value.size() < 6 || !ascii_iequals(value.substr(0, 6), "digest")) return out;
  value.remove_prefix(6);
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && (value[i] == ' ' || value[i] == ',' || value[i] == '\t')) ++i;
    const auto eq = value.find('=', i);
    if (eq == std::string_view::npos) break;
    std::string name = ascii_lower(trim_ascii(value.substr(i, eq - i)));
    i = eq + 1;
    std::string v;
    if (i < value.size() && value[i] == '"') {
      ++i;
      while (i < value.size() && value[i] != '"') {
        // The character after a backslash is taken literally, so an escaped quote does not end the
        // value.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        v += value[i++];
      }
      ++i;
    } else {
      const auto comma = value.find(',', i);
      v = std::string(trim_ascii(value.substr(i, comma == std::string_view::npos ? comma : comma - i)));
      i = comma == std::string_view::npos ? value.size() : comma;
    }
    out[std::move(name)] = std::move(v);
  }
  return out;
}

// A quoted-string value: quotes and backslashes escaped.
std::string quote_value(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string md5_hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  std::string out;
  char buf[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", digest[i]);
    out += buf;
  }
  return out;
}

Status sign_sip_request(SipMessage& request, const SipMessage& challenge, const SipCredentials& credentials,
                        SipDigestContext& context) {
  const bool proxy = challenge.status == 407;
  const auto header = challenge.header(proxy ? "proxy-authenticate" : "www-authenticate");
  if (!header) return error("SIP digest refused: no challenge in the answer");
  auto params = challenge_params(*header);
  if (params.find("nonce") == params.end()) return error("SIP digest refused: no challenge in the answer");
  const std::string algorithm = params.count("algorithm") ? params["algorithm"] : "MD5";
  if (!ascii_iequals(algorithm, "MD5"))
    return error("SIP digest refused: algorithm `" + algorithm + "` is not supported");

  bool qop_auth = false;
  if (auto q = params.find("qop"); q != params.end()) {
    // Whole list items are compared, so `auth-int` alone does not count as `auth`. In
    // `auth,auth-int` the items end at 4 and 13, and pos 14 ends the loop.
    for (std::size_t pos = 0; pos <= q->second.size();) {
      auto comma = q->second.find(',', pos);
      if (comma == std::string::npos) comma = q->second.size();
      if (ascii_iequals(trim_ascii(std::string_view(q->second).substr(pos, comma - pos)), "auth")) qop_auth = true;
      pos = comma + 1;
    }
  }
  // Both references point into the map. Looking up an absent realm inserts an empty one, which
  // leaves the nonce reference valid because std::map never moves its nodes.
  const std::string& nonce = params["nonce"];
  const std::string& realm = params["realm"];
  // The count belongs to one nonce: a new nonce restarts it, so its first qop answer carries
  // nc=00000001 and the next one nc=00000002.
  if (context.nonce != nonce) {
    context.nonce = nonce;
    context.nonce_count = 0;
  }
  const std::string ha1 = md5_hex(credentials.user + ":" + realm + ":" + credentials.password);
  // The hash covers method and URI, so both must be final before signing; changing either
  // afterwards invalidates the response.
  const std::string ha2 = md5_hex(request.method + ":" + request.uri);
  std::string value = "Digest username=" + quote_value(credentials.user) + ", realm=" + quote_value(realm) +
                      ", nonce=" + quote_value(nonce) + ", uri=" + quote_value(request.uri);
  if (qop_auth) {
    char nc[9];
    std::snprintf(nc, sizeof nc, "%08x", ++context.nonce_count);
    const std::string cnonce = random_hex(8);
    // The hash takes nc and cnonce exactly as the header sends them, so the server can recompute
    // it.
    const std::string response = md5_hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":auth:" + ha2);
    value += ", response=" + quote_value(response) + ", algorithm=MD5, cnonce=" + quote_value(cnonce) +
             ", qop=auth, nc=" + nc;
  } else {
    value += ", response=" + quote_value(md5_hex(ha1 + ":" + nonce + ":" + ha2)) + ", algorithm=MD5";
  }
  if (auto opaque = params.find("opaque"); opaque != params.end()) value += ", opaque=" + quote_value(opaque->second);
  request.set_header(proxy ? "Proxy-Authorization" : "Authorization", std::move(value));
  return ok_status();
}

}  // namespace cvl
