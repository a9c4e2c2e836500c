// Small text helpers that must not depend on the process locale.
#pragma once

#include <string>
#include <string_view>

namespace cvl {

// ASCII-only case mapping: bytes outside A-Z / a-z (UTF-8 included) pass unchanged.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);
bool ascii_icontains(std::string_view haystack, std::string_view needle);

// Leading and trailing ASCII white space removed (blank, tab, CR, LF, FF, VT).
std::string_view trim_ascii(std::string_view text);

bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);

// Decodes bytes as UTF-8, replacing each invalid sequence with U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// Percent-encodes every byte outside the unreserved URL set (RFC 3986).
std::string percent_encode(std::string_view text);

// Percent-decoding ("%20" → " "); malformed escapes stay as they are.
std::string percent_decode(std::string_view text);

}  // namespace cvl
