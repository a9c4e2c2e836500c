// Helpers for the scripts the Windows layers build and the answers they read:
// literals for `-like` patterns (wildcards escaped as well as quotes), and
// the reading of a `ConvertTo-Json` answer, where a single object stands for
// a list of one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "platform/powershell_runner.hpp"

namespace cvl {

// `value` made safe inside a single-quoted `-like` pattern: quotes doubled as
// in escape_ps_literal, and each wildcard character (*, ?, [, ]) and the
// backtick preceded by a backtick, so a name only ever matches itself.
std::string escape_ps_like_literal(std::string_view value);

// The entries of a JSON answer: a list, or a single object as a list of one.
// nullopt when the run failed (non-zero exit), printed nothing, or printed
// something that is not a JSON list or object.
std::optional<std::vector<json>> powershell_json_list(const PowerShellOutput& output);

// The member `key` of an object when it is a string; nullopt otherwise.
std::optional<std::string> json_text_field(const json& object, std::string_view key);

// The standard output of a run, invalid UTF-8 replaced, trimmed.
std::string powershell_text(const PowerShellOutput& output);

}  // namespace cvl
