// Text rules of printed receipts: trimming of Unicode white space, splitting
// into lines, the punctuation that receipt printers' fonts lack, the last
// characters of a card number, and the labels of order sources.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cvl {

// Leading and trailing white space removed, Unicode's White_Space set
// (no-break and ideographic spaces included), as page-side trimming does.
std::string_view trim_unicode_space(std::string_view text);

// Lines split at "\n", a "\r" before it dropped; a final "\n" ends the last
// line rather than starting an empty one, and an empty text has no lines.
std::vector<std::string_view> split_receipt_lines(std::string_view text);

// U+2013 and U+2014 become "-".
std::string replace_dashes(std::string_view text);
// The dashes as above, U+2018/U+2019 become "'" and U+201C/U+201D '"'.
std::string replace_typographic_punctuation(std::string_view text);

// The last `count` characters (code points) of `text`, or `fallback` when the
// text has fewer.
std::string last_characters(std::string_view text, std::size_t count, std::string_view fallback);

// The label of an order source ("uber_eats" → "Uber Eats"), matched after
// lower-casing; a source that matches no label is answered unchanged.
std::string source_label(std::string_view source);

}  // namespace cvl
