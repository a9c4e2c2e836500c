// The one shared way to run a PowerShell script written by the host: PowerShell
// 7 (`pwsh`) first, Windows PowerShell (`powershell`) only when `pwsh` cannot
// be started at all; no window, standard input from the null device, both
// output streams captured whole. The runner never fails: when neither
// program starts it logs one "[ERROR] PowerShell command failed: " line and
// returns exit code 1 with empty streams.
//
// Also the quoting helpers every script builder uses for values it puts into
// a script.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvl {

struct PowerShellOutput {
  std::uint32_t exit_code = 1;  // 0 means success
  std::string out;              // bytes, unchanged
  std::string err;              // bytes, unchanged
};

// Runs `script` as the single -Command argument and waits for it, with no
// time limit. Blocks the calling thread.
PowerShellOutput run_powershell_hidden(const std::string& script);

// The argument list after the program name, the script last.
std::vector<std::string> powershell_hidden_arguments(const std::string& script);

// `value` made safe to stand between single quotes in a PowerShell script:
// every character PowerShell takes as a single quote (' and U+2018, U+2019,
// U+201A, U+201B) is doubled, which PowerShell reads back as that one
// character. Without the four typographic ones a name containing one would
// close the literal and run the rest as code.
std::string escape_ps_literal(std::string_view value);

// The single-quoted literal: "'" + escape_ps_literal(value) + "'".
std::string powershell_single_quote(std::string_view value);

}  // namespace cvl
