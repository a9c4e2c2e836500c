/*
 * Walks an ESC/POS byte stream from front to back to rebuild the printed lines as text, and shows
 * where two byte strings differ. The decoder keeps one Paper whose alignment and size are set by
 * commands; text collects in its pending line until a line feed sends it through spreading and
 * centring. QR data is held between its store and print commands. The first sequence that does not
 * match ends the decoding with an error that carries its offset.
 */
#include "escpos_decoder.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace cvl::testing {

namespace {

// Counts the bytes that do not have the UTF-8 continuation form 10xxxxxx, so a pound sign (C2 A3)
// takes one column, not two.
std::size_t code_points(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<std::uint8_t>(c) & 0xC0) != 0x80; }));
}

std::string spread(std::string_view text, int size) {
  if (size <= 1) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // Takes a lead byte together with its continuation bytes, so the blanks go between characters
    // and not inside one.
    std::size_t n = 1;
    while (i + n < text.size() && (static_cast<std::uint8_t>(text[i + n]) & 0xC0) == 0x80) ++n;
    if (!out.empty()) out.append(static_cast<std::size_t>(size - 1), ' ');
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

struct Paper {
  std::size_t columns;
  bool centred = false;
  int size = 1;
  std::string pending;
  bool has_pending = false;
  std::string out;

  void emit(std::string_view text, int text_size) {
    std::string shown = spread(text, text_size);
    std::size_t width = code_points(shown);
    // The width is taken after spreading: "Hi" at size 2 is "H i", 3 wide, and gets (40 - 3) / 2 =
    // 18 blanks in 40 columns. The check against columns also keeps the unsigned subtraction from
    // wrapping.
    if (centred && width > 0 && width < columns) shown.insert(0, (columns - width) / 2, ' ');
    out += shown;
    out += '\n';
  }
  void end_line() {
    emit(pending, size);
    pending.clear();
    has_pending = false;
  }
};

std::string hex_byte(std::uint8_t b) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", b);
  return buf;
}

}  // namespace

Result<std::string> decode_escpos(std::string_view bytes, std::size_t columns) {
  Paper paper{columns};
  std::string qr_data;
  bool qr_stored = false;
  auto at = [&](std::size_t i, std::string_view command) { return bytes.substr(i).starts_with(command); };
  auto fail = [&](std::size_t i, std::string_view what) {
    std::string text = std::string(what) + " at offset " + std::to_string(i) + ":";
    for (std::size_t k = i; k < std::min(bytes.size(), i + 8); ++k) text += " " + hex_byte(bytes[k]);
    return error(text);
  };

  // The lengths are spelled out because some commands contain a zero byte, at which a plain
  // literal would end.
  const std::string_view init("\x1B\x40", 2), centre("\x1B\x61\x01", 3), left("\x1B\x61\x00", 3);
  const std::string_view qr_model("\x1D\x28\x6B\x04\x00\x31\x41\x32\x00", 9);
  const std::string_view qr_module("\x1D\x28\x6B\x03\x00\x31\x43\x06", 8);
  const std::string_view qr_ec("\x1D\x28\x6B\x03\x00\x31\x45\x31", 8);
  const std::string_view qr_print("\x1D\x28\x6B\x03\x00\x31\x51\x30", 8);
  const std::string_view cut("\x1D\x56\x41\x02", 4);

  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    if (c == 0x1B || c == 0x1D) {
      // This host's streams start every command on a fresh line.
      if (paper.has_pending) return fail(i, "command inside a line");
      if (at(i, init)) {
        i += init.size();
      } else if (at(i, centre)) {
        paper.centred = true;
        i += centre.size();
      } else if (at(i, left)) {
        paper.centred = false;
        i += left.size();
      } else if (at(i, std::string_view("\x1D\x21", 2)) && i + 2 < bytes.size()) {
        const auto n = static_cast<std::uint8_t>(bytes[i + 2]);
        if (n != 0x00 && n != 0x11 && n != 0x22) return fail(i, "unknown character size");
        // Both nibbles carry the same factor minus one, so the low one is enough: 0x11 gives size
        // 2 and 0x22 gives size 3.
        paper.size = (n & 0x0F) + 1;
        i += 3;
      } else if (at(i, qr_model) || at(i, qr_module) || at(i, qr_ec)) {
        i += bytes[i + 3] == 0x04 ? qr_model.size() : qr_module.size();
      } else if (at(i, std::string_view("\x1D\x28\x6B", 3)) && i + 7 < bytes.size() && bytes[i + 5] == 0x31 &&
                 bytes[i + 6] == 0x50 && bytes[i + 7] == 0x30) {
        // The length is low byte first and also counts the three bytes 31 50 30 before the data.
        // With 08 00 it is 8: five data bytes from i + 8, and 13 bytes for the whole command.
        const std::size_t length = static_cast<std::uint8_t>(bytes[i + 3]) |
                                   (static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[i + 4])) << 8);
        // Below 3, the subtraction in the next step would wrap around to a huge count.
        if (length < 3 || i + 5 + length > bytes.size()) return fail(i, "QR store length beyond the stream");
        qr_data.assign(bytes.substr(i + 8, length - 3));
        qr_stored = true;
        i += 5 + length;
      } else if (at(i, qr_print)) {
        if (!qr_stored) return fail(i, "QR print without stored data");
        paper.emit("[QR: " + qr_data + "]", 1);
        // Each print uses up the stored data, so a second print needs its own store command.
        qr_stored = false;
        i += qr_print.size();
      } else if (at(i, cut)) {
        if (paper.has_pending) paper.end_line();
        paper.out += "[cut]\n";
        i += cut.size();
      } else {
        return fail(i, "unknown command");
      }
    } else if (c == '\n') {
      paper.end_line();
      ++i;
    } else if (c < 0x20) {
      return fail(i, "control byte");
    } else {
      paper.pending += bytes[i];
      paper.has_pending = true;
      ++i;
    }
  }
  if (paper.has_pending) paper.end_line();
  return paper.out;
}

std::string hex_diff(std::string_view expected, std::string_view actual) {
  if (expected == actual) return {};
  std::size_t first = 0;
  while (first < expected.size() && first < actual.size() && expected[first] == actual[first]) ++first;
  std::string out = "expected " + std::to_string(expected.size()) + " bytes, got " + std::to_string(actual.size()) +
                    "; first difference at offset " + std::to_string(first) + "\n";
  // The window is the row with the difference, two rows before it and two after: for offset 100
  // that row starts at 96, and the rows from 64 to 128 are shown.
  const std::size_t row_start = first / 16 * 16;
  const std::size_t from = row_start >= 32 ? row_start - 32 : 0;
  auto rows = [&](std::string_view label, std::string_view bytes) {
    out += label;
    out += ":\n";
    for (std::size_t row = from; row < std::min(bytes.size(), row_start + 48); row += 16) {
      char offset[16];
      std::snprintf(offset, sizeof offset, "%06zx ", row);
      out += offset;
      std::string printable;
      for (std::size_t k = row; k < row + 16; ++k) {
        if (k < bytes.size()) {
          const auto b = static_cast<std::uint8_t>(bytes[k]);
          // When one side is a prefix of the other, first equals the shorter length, so only the
          // longer side has a byte to mark.
          out += (k == first ? ">" : " ") + hex_byte(b);
          printable += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
        } else {
          out += "   ";
        }
      }
      out += "  |" + printable + "|\n";
    }
  };
  rows("expected", expected);
  rows("actual", actual);
  return out;
}

}  // namespace cvl::testing
