/*
 * Prepares values for PowerShell patterns and turns captured output into JSON entries or text.
 * Failed runs and unusable answers come back as nullopt, so callers need not handle exceptions for
 * them here.
 */
#include "platform/powershell_values.hpp"

#include "common/json_reader.hpp"
#include "common/text.hpp"

namespace cvl {

std::string escape_ps_like_literal(std::string_view value) {
  std::string wildcard_safe;
  wildcard_safe.reserve(value.size() + 8);
  for (char c : value) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '`') wildcard_safe += '`';
    wildcard_safe += c;
  }
  // Quotes are doubled last, over the backticked text: O'Neil [1] becomes O''Neil `[1`].
  return escape_ps_literal(wildcard_safe);
}

std::optional<std::vector<json>> powershell_json_list(const PowerShellOutput& output) {
  if (output.exit_code != 0) return std::nullopt;
  std::string text = utf8_lossy(output.out);
  std::string_view trimmed = trim_ascii(text);
  // Windows PowerShell may start its output with a byte-order mark.
  if (trimmed.substr(0, 3) == "\xEF\xBB\xBF") trimmed = trim_ascii(trimmed.substr(3));
  if (trimmed.empty()) return std::nullopt;
  auto parsed = parse_json_text(trimmed, /*refuse_duplicates=*/false);
  if (!parsed) return std::nullopt;
  // A top-level object is wrapped so callers can loop the same way for one result or many.
  if (parsed->is_object()) return std::vector<json>{*parsed};
  if (!parsed->is_array()) return std::nullopt;
  std::vector<json> out;
  // Entries are not checked for type; json_text_field answers nullopt for one that is not an
  // object.
  for (const auto& entry : *parsed) out.push_back(entry);
  return out;
}

std::optional<std::string> json_text_field(const json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(std::string(key));
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string powershell_text(const PowerShellOutput& output) { return std::string(trim_ascii(utf8_lossy(output.out))); }

}  // namespace cvl
