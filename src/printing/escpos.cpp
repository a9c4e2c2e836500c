/*
 * Encodes QR data, outside text and character sizes as ESC/POS bytes, appending to or returning a
 * string without talking to a printer.
 */
#include "printing/escpos.hpp"

namespace cvl {

namespace escpos {

bool append_qr_store(std::string& out, std::string_view data) {
  if (data.size() > kQrMaxDataBytes) return false;
  const std::size_t length = data.size() + 3;
  const char command[] = {0x1D, 0x28, 0x6B, static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                          0x31, 0x50, 0x30};
  out.append(command, sizeof command);
  out.append(data);
  return true;
}

}  // namespace escpos

std::string escpos_safe_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes would compare as negative and be dropped without this
    // cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F)
      out += c;
    else if (c == '\t' || c == '\r' || c == '\n')
      out += ' ';
  }
  return out;
}

void escpos_text_size(std::string& out, std::uint8_t size) {
  const int s = size < 1 ? 1 : (size > 3 ? 3 : size);
  // Size 3 gives 2 * 16 + 2 = 34, or 0x22.
  const char command[] = {0x1D, 0x21, static_cast<char>((s - 1) * 16 + (s - 1))};
  out.append(command, sizeof command);
}

}  // namespace cvl
