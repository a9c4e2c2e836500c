// Test helper: turns an ESC/POS stream of this host back into the paper a
// customer would see, and shows byte differences readably.
//
// The decoder knows exactly the commands the host sends; anything else (or a
// QR store command whose length bytes disagree with its data) is an error,
// so a corrupted stream cannot decode quietly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace cvl::testing {

// One text line per printed line. Centred lines are centred in `columns`;
// text at character size 2 or 3 has its letters spread by one or two blanks,
// as it takes that much room on the paper. A QR code shows as
// "[QR: payload]", the cut as "[cut]".
Result<std::string> decode_escpos(std::string_view bytes, std::size_t columns = 40);

// Empty when equal; otherwise the lengths, the first differing offset and the
// 16-byte rows around it from both sides, in hex with printable characters.
std::string hex_diff(std::string_view expected, std::string_view actual);

}  // namespace cvl::testing
