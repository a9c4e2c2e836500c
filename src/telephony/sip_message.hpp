// SIP messages as text: parsing what arrives on a socket and writing what the
// agent sends. Header names keep the sender's spelling; lookups ignore case
// and know the compact forms ("v" for Via, "i" for Call-ID, …).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace cvl {

struct SipHeader {
  std::string name;
  std::string value;
};

struct SipMessage {
  // A request has a method and a URI, a response a status and a reason.
  std::string method;
  std::string uri;
  int status = 0;
  std::string reason;
  std::vector<SipHeader> headers;
  std::string body;

  bool is_request() const { return !method.empty(); }

  // The first value of the header, by its full or compact name.
  std::optional<std::string> header(std::string_view name) const;
  // Every value: repeated headers and comma-separated values of Via.
  std::vector<std::string> header_values(std::string_view name) const;
  // Removes every header of that name, then appends one.
  void set_header(std::string name, std::string value);
  void remove_header(std::string_view name);

  // The whole message, with Content-Length set from the body.
  std::string serialize() const;
};

// The full lower-case header name for a compact or full one ("v" → "via").
std::string sip_canonical_name(std::string_view name);

// One message from the start of `data`: the message and the bytes it took.
// An incomplete message (no blank line yet, or the body is short) answers
// nullopt; a malformed one an error. `stream` says the transport is a byte
// stream, where Content-Length bounds the body; on UDP the datagram does.
Result<std::optional<std::pair<SipMessage, std::size_t>>> parse_sip_message(std::string_view data, bool stream);

// A text with no control characters (C0, DEL): what a header value or a URI
// from the page may hold.
bool sip_text_is_clean(std::string_view text);
// An RFC 3261 token (method, header name).
bool sip_is_token(std::string_view text);

// A parameter of a header value such as Via or Contact: ";name=value" after
// the first "<…>" if there is one. Present without a value: "".
std::optional<std::string> sip_header_param(std::string_view value, std::string_view name);

// The user part of the first SIP URI in a header value ("sip:alice@host" → "alice").
std::string sip_uri_user(std::string_view value);

// A new random tag or branch suffix: 16 lower-case hex digits.
std::string make_sip_tag();

}  // namespace cvl
