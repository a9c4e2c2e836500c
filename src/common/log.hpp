// Log lines: plain lines on standard output or standard error, begun by an
// emoji status mark or a bracketed tag ("[SYNC] ", "[WebSocket]", ...). There
// is no log file and no level beyond the tag; callers write the whole line.
//
// A call only appends the line to a buffer; one writer thread writes the
// buffer in batches, at least every 100 ms, so that a busy sender (the LAN
// server writes lines per client per frame) never waits on the terminal or a
// pipe. Lines keep the order of the calls across both streams, and each line
// is written whole. The buffer is written out at a normal exit; code that
// leaves through `_Exit` or `exec` calls `log_flush` first.
//
// The buffer is bounded: while the output cannot keep up (a pipe nobody
// reads), lines past the bound are dropped and counted, and the count is
// written once the output takes lines again.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace cvl {

void log_out(std::string_view line);
void log_err(std::string_view line);
// The line made of `parts` in a row, as log_out of their concatenation, but
// without building it first: for lines logged per client per frame.
void log_out_parts(std::initializer_list<std::string_view> parts);

// Returns once every line logged before the call has been written and the
// streams flushed.
void log_flush();

// `text` for a log line: whole up to `limit` bytes, else its first bytes (cut
// at a character's start) and "… ({size} bytes)", so that a peer's large
// frame costs the log a line, not the frame.
std::string log_excerpt(std::string_view text, std::size_t limit = 1024);

}  // namespace cvl
