/*
 * Converts between SIP text and SipMessage, and picks single values out of headers. Parsing finds
 * the blank line, unfolds and splits the header lines, reads the start line, and then uses
 * Content-Length to decide where the body ends; serializing goes the other way and computes that
 * length anew. Header access goes through one canonical name, so compact and full spellings meet
 * in lookup, replacement and removal alike. The free functions at the end work on plain text and
 * keep no state.
 */
#include "telephony/sip_message.hpp"

#include <algorithm>
#include <charconv>

#include "common/ids.hpp"
#include "common/text.hpp"

namespace cvl {

namespace {

// Both columns must stay lower case: the key is compared with a lower-cased letter, and the full
// name is returned as the canonical form.
constexpr std::pair<char, std::string_view> kCompactNames[] = {
    {'v', "via"},          {'f', "from"},
    {'t', "to"},           {'i', "call-id"},
    {'m', "contact"},      {'l', "content-length"},
    {'c', "content-type"}, {'k', "supported"},
    {'s', "subject"},      {'e', "content-encoding"},
    {'o', "event"},        {'r', "refer-to"},
};

bool same_header(std::string_view a, std::string_view b) { return sip_canonical_name(a) == sip_canonical_name(b); }

// Splits "a, b" at commas outside quotes and angle brackets.
std::vector<std::string> split_values(std::string_view value) {
  // Quotes and angle brackets hide commas, so `"Doe, J" <sip:a@b>, <sip:c@d>` gives two values,
  // not three. Empty input gives one empty value.
  std::vector<std::string> out;
  bool quoted = false;
  int angle = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"' && (i == 0 || value[i - 1] != '\\')) quoted = !quoted;
    if (quoted) continue;
    if (c == '<') ++angle;
    if (c == '>' && angle > 0) --angle;
    if (c == ',' && angle == 0) {
      out.emplace_back(trim_ascii(value.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.emplace_back(trim_ascii(value.substr(start)));
  return out;
}

}  // namespace

std::string sip_canonical_name(std::string_view name) {
  if (name.size() == 1) {
    // Setting bit 0x20 lower-cases an ASCII letter: 'V' (0x56) becomes 'v' (0x76).
    const char c = static_cast<char>(name[0] | 0x20);
    for (const auto& [compact, full] : kCompactNames)
      if (compact == c) return std::string(full);
  }
  return ascii_lower(name);
}

std::optional<std::string> SipMessage::header(std::string_view name) const {
  for (const auto& h : headers)
    if (same_header(h.name, name)) return h.value;
  return std::nullopt;
}

std::vector<std::string> SipMessage::header_values(std::string_view name) const {
  std::vector<std::string> out;
  // Other headers stay whole, since a comma there need not separate values; in a Digest challenge
  // it separates parameters.
  const bool split = sip_canonical_name(name) == "via";
  for (const auto& h : headers) {
    if (!same_header(h.name, name)) continue;
    if (split) {
      for (auto& v : split_values(h.value)) out.push_back(std::move(v));
    } else {
      out.push_back(h.value);
    }
  }
  return out;
}

void SipMessage::remove_header(std::string_view name) {
  std::erase_if(headers, [&](const SipHeader& h) { return same_header(h.name, name); });
}

void SipMessage::set_header(std::string name, std::string value) {
  // Removal has to come before the move, while `name` still holds its text. The new header lands
  // at the end, whatever position the old one had.
  remove_header(name);
  headers.push_back({std::move(name), std::move(value)});
}

std::string SipMessage::serialize() const {
  std::string out;
  if (is_request())
    out = method + " " + uri + " SIP/2.0\r\n";
  else
    out = "SIP/2.0 " + std::to_string(status) + " " + reason + "\r\n";
  for (const auto& h : headers) {
    // A stored length, also under its compact name `l`, is dropped so that the message carries
    // just the one computed from the body.
    if (same_header(h.name, "content-length")) continue;
    out += h.name + ": " + h.value + "\r\n";
  }
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out += body;
  return out;
}

Result<std::optional<std::pair<SipMessage, std::size_t>>> parse_sip_message(std::string_view data, bool stream) {
  const auto end = data.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    // Nothing has been consumed here: the caller keeps its bytes and calls again from the same
    // start once more have arrived.
    if (stream) return std::optional<std::pair<SipMessage, std::size_t>>{};
    return error("SIP message malformed: no end of headers");
  }
  std::string_view head = data.substr(0, end);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // The `<=` yields one line even for an empty head, so `lines.front()` below is valid.
  while (pos <= head.size()) {
    auto nl = head.find("\r\n", pos);
    if (nl == std::string_view::npos) nl = head.size();
    std::string_view line = head.substr(pos, nl - pos);
    // A line that starts with white space continues the header before it.
    if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t'))
      lines.back() += " " + std::string(trim_ascii(line));
    else
      lines.emplace_back(line);
    pos = nl + 2;
  }
  SipMessage m;
  const std::string& start = lines.front();
  if (starts_with(start, "SIP/2.0 ")) {
    const std::string_view rest = std::string_view(start).substr(8);
    const auto sp = rest.find(' ');
    const std::string_view code = rest.substr(0, sp);
    auto [p, ec] = std::from_chars(code.data(), code.data() + code.size(), m.status);
    // The number must fill the whole field, so `200x` is refused. `SIP/2.0 180 Ringing` gives 180
    // and "Ringing"; a missing reason becomes empty.
    if (ec != std::errc() || p != code.data() + code.size() || m.status < 100 || m.status > 699)
      return error("SIP message malformed: bad status line");
    m.reason = sp == std::string_view::npos ? "" : std::string(rest.substr(sp + 1));
  } else {
    const auto sp1 = start.find(' ');
    const auto sp2 = sp1 == std::string::npos ? sp1 : start.find(' ', sp1 + 1);
    // Everything after the second space must be the version, so a URI containing a space is
    // refused. In `INVITE sip:a@b SIP/2.0` the spaces are at 6 and 14.
    if (sp2 == std::string::npos || start.substr(sp2 + 1) != "SIP/2.0")
      return error("SIP message malformed: bad request line");
    m.method = start.substr(0, sp1);
    m.uri = start.substr(sp1 + 1, sp2 - sp1 - 1);
    // The token check also refuses an empty method, which `is_request` would take for a response.
    if (!sip_is_token(m.method) || m.uri.empty()) return error("SIP message malformed: bad request line");
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Only the first colon separates, so values such as `sip:a@b` keep theirs.
    const auto colon = lines[i].find(':');
    if (colon == std::string::npos) return error("SIP message malformed: bad header line");
    std::string name(trim_ascii(std::string_view(lines[i]).substr(0, colon)));
    if (!sip_is_token(name)) return error("SIP message malformed: bad header line");
    m.headers.push_back({std::move(name), std::string(trim_ascii(std::string_view(lines[i]).substr(colon + 1)))});
  }
  const std::size_t body_start = end + 4;
  std::size_t length = data.size() - body_start;
  if (auto cl = m.header("content-length")) {
    std::size_t n = 0;
    auto [p, ec] = std::from_chars(cl->data(), cl->data() + cl->size(), n);
    if (ec != std::errc() || p != cl->data() + cl->size()) return error("SIP message malformed: bad Content-Length");
    // A stream may still deliver the rest, so the caller waits; a datagram is already complete, so
    // a short body is an error.
    if (n > length) {
      if (stream) return std::optional<std::pair<SipMessage, std::size_t>>{};
      return error("SIP message malformed: body shorter than Content-Length");
    }
    length = n;
  } else if (stream) {
    // Without a length the body counts as empty on a stream, and what follows is left for the next
    // message.
    length = 0;
  }
  m.body = std::string(data.substr(body_start, length));
  // The second value tells a stream reader how much to drop. With the body starting at 100,
  // Content-Length 200 and 350 bytes of data, it is 300, and 50 bytes remain.
  return std::optional{std::pair{std::move(m), body_start + length}};
}

bool sip_text_is_clean(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and fail the
    // test; as it is, UTF-8 text passes. Tab, CR and LF do not.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

bool sip_is_token(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-.!%*_+`'~").find(c) != std::string_view::npos;
  });
}

std::optional<std::string> sip_header_param(std::string_view value, std::string_view name) {
  // Parameters inside the brackets belong to the URI: in `<sip:a@b;lr>;tag=12`, `tag` gives "12"
  // and `lr` is not found.
  if (auto close = value.find('>'); close != std::string_view::npos) value.remove_prefix(close + 1);
  std::size_t pos = value.find(';');
  while (pos != std::string_view::npos) {
    auto next = value.find(';', pos + 1);
    std::string_view param = trim_ascii(value.substr(pos + 1, next == std::string_view::npos ? next : next - pos - 1));
    const auto eq = param.find('=');
    if (ascii_iequals(trim_ascii(param.substr(0, eq)), name))
      return eq == std::string_view::npos ? std::string() : std::string(trim_ascii(param.substr(eq + 1)));
    pos = next;
  }
  return std::nullopt;
}

std::string sip_uri_user(std::string_view value) {
  auto start = value.find("sip:");
  std::size_t skip = 4;
  // "sips:" does not contain "sip:", so it needs its own search, and the earlier match wins. As
  // npos is the largest value, this also works when only "sips:" occurs.
  if (auto secure = value.find("sips:"); secure != std::string_view::npos && secure < start) {
    start = secure;
    skip = 5;
  }
  if (start == std::string_view::npos) return {};
  std::string_view rest = value.substr(start + skip);
  const auto at = rest.find('@');
  const auto stop = rest.find_first_of(";>");
  // An '@' after the first ';' or '>' lies outside the user part, so `<sip:host;x=a@b>` has no
  // user and gives an empty string.
  if (at == std::string_view::npos || (stop != std::string_view::npos && stop < at)) return {};
  return std::string(rest.substr(0, at));
}

std::string make_sip_tag() { return random_hex(8); }

}  // namespace cvl
