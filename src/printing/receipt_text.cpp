/*
 * Applies the receipt's text rules directly to UTF-8 bytes, without decoding them into characters.
 * Trimming and line splitting return views into the caller's text, which must outlive them; the
 * other functions return new strings. Constant tables drive the trimming, the punctuation and the
 * source labels, so extending a rule mostly means extending its table.
 */
#include "printing/receipt_text.hpp"

#include <array>
#include <cstdint>
#include <utility>

namespace cvl {

namespace {

// UTF-8 forms of the non-ASCII members of Unicode's White_Space set.
constexpr std::array<std::string_view, 18> kWideSpaces{
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
};
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Answers the byte length of one leading white-space character, or 0 for none: 1 for a blank, 2
// for a no-break space. The 0 is what ends the trimming loop.
std::size_t space_at_front(std::string_view s) {
  if (s.empty()) return 0;
  if (ascii_space(s.front())) return 1;
  for (auto w : kWideSpaces)
    if (s.starts_with(w)) return w.size();
  if (s.starts_with(kIdeographicSpace)) return kIdeographicSpace.size();
  return 0;
}

// Comparing whole sequences from the end works in valid UTF-8, because each one starts with a lead
// byte and so cannot match the tail of another character.
std::size_t space_at_back(std::string_view s) {
  if (s.empty()) return 0;
  if (ascii_space(s.back())) return 1;
  for (auto w : kWideSpaces)
    if (s.ends_with(w)) return w.size();
  if (s.ends_with(kIdeographicSpace)) return kIdeographicSpace.size();
  return 0;
}

bool is_continuation(char c) { return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80; }

// At each position the first matching pair wins, and its replacement is not scanned again.
// Unmatched bytes are copied one by one, which keeps other multi-byte characters intact. No search
// text may be empty: it would match without advancing, and the loop would never end.
std::string replace_all(std::string_view text, const std::pair<std::string_view, std::string_view>* pairs,
                        std::size_t count) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    for (std::size_t k = 0; k < count && !replaced; ++k) {
      if (text.substr(i).starts_with(pairs[k].first)) {
        out += pairs[k].second;
        i += pairs[k].first.size();
        replaced = true;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// The two dashes must stay first, because replace_dashes() uses just the first two entries.
constexpr std::pair<std::string_view, std::string_view> kPunctuation[] = {
    {"\xE2\x80\x93", "-"}, {"\xE2\x80\x94", "-"},  {"\xE2\x80\x98", "'"},
    {"\xE2\x80\x99", "'"}, {"\xE2\x80\x9C", "\""}, {"\xE2\x80\x9D", "\""},
};

// Keys must be lower-case ASCII, since source_label() lower-cases its input before comparing.
constexpr std::pair<std::string_view, std::string_view> kSourceLabels[] = {
    {"uber_eats", "Uber Eats"},     {"deliveroo", "Deliveroo"}, {"just_eat", "Just Eat"}, {"website", "Website"},
    {"woocommerce", "WooCommerce"}, {"online", "Online"},       {"pos", "POS"},           {"kiosk", "Kiosk"},
    {"mobile", "Mobile"},           {"waiter", "Waiter"},       {"staff", "Staff Order"}, {"tables", "Tables"},
    {"kitchen", "Kitchen Display"},
};

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  while (std::size_t n = space_at_front(text)) text.remove_prefix(n);
  while (std::size_t n = space_at_back(text)) text.remove_suffix(n);
  return text;
}

// "a\r\n\nb\n" gives "a", "" and "b": empty lines in the middle are kept. A "\r" at the very end
// with no "\n" after it stays in its line.
std::vector<std::string_view> split_receipt_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string replace_dashes(std::string_view text) { return replace_all(text, kPunctuation, 2); }

std::string replace_typographic_punctuation(std::string_view text) {
  return replace_all(text, kPunctuation, std::size(kPunctuation));
}

// Walks back from the end and counts the bytes that begin a character, so the cut never falls
// inside one. For "12345678" and 4 it stops at index 4 and returns "5678"; "123" gives the
// fallback.
std::string last_characters(std::string_view text, std::size_t count, std::string_view fallback) {
  std::size_t start = text.size();
  std::size_t found = 0;
  while (found < count && start > 0) {
    --start;
    if (!is_continuation(text[start])) ++found;
  }
  if (found < count) return std::string(fallback);
  return std::string(text.substr(start));
}

std::string source_label(std::string_view source) {
  // Every label key is ASCII, and the only non-ASCII character whose lower
  // case is ASCII is the Kelvin sign (U+212A → "k"); any other non-ASCII
  // character keeps the source from matching, so this is full lower-casing
  // as far as the table can tell.
  constexpr std::string_view kKelvin = "\xE2\x84\xAA";
  std::string lower;
  lower.reserve(source.size());
  for (std::size_t i = 0; i < source.size();) {
    if (source.substr(i).starts_with(kKelvin)) {
      lower += 'k';
      i += kKelvin.size();
      continue;
    }
    char c = source[i++];
    // Returns the source as it came, not the part lower-cased so far.
    if (static_cast<std::uint8_t>(c) >= 0x80) return std::string(source);
    lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // The whole text has to match: "UBER_EATS" finds its label, while "uber eats" comes back
  // unchanged.
  for (const auto& [key, label] : kSourceLabels)
    if (lower == key) return std::string(label);
  return std::string(source);
}

}  // namespace cvl
