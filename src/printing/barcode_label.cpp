/*
 * Builds complete ESC/POS jobs as byte strings, either one barcode of a chosen type or a product
 * label with title, barcode, text lines and price. Both start by initialising the printer and
 * setting the print width, and both end with a full cut. The append helpers check their input
 * before they add a byte, and an error from one of them ends the whole job. Labels can be read
 * from JSON first and then passed to the label builder.
 */
#include "printing/barcode_label.hpp"

#include "common/json_reader.hpp"
#include "common/number_format.hpp"
#include "common/text.hpp"
#include "printing/escpos.hpp"

namespace cvl {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;

Status append_print_area_width(std::string& out, std::uint32_t width) {
  if (width > 0xFFFF) return error("Label width " + std::to_string(width) + " is too large (at most 65535)");
  // The width goes out low byte first: 384 is 0x0180 and is sent as 0x80 0x01. Appending a brace
  // list keeps zero bytes, which a C string would end at.
  out += {GS, 'W', static_cast<char>(width & 0xFF), static_cast<char>((width >> 8) & 0xFF)};
  return ok_status();
}

Status append_code128(std::string& out, const std::string& data) {
  if (data.size() > 255)
    return error("CODE128 data is too long: " + std::to_string(data.size()) + " bytes (at most 255)");
  // This form carries the data length in one byte, hence the limit of 255; twelve characters give
  // 0x0C. The data needs no terminator.
  out += {GS, 'k', 0x49, static_cast<char>(data.size())};
  out += data;
  return ok_status();
}

// Symbology codes 4 and 2 take the data ended by a NUL byte.
Status append_nul_terminated(std::string& out, char symbology, const std::string& data, const char* name) {
  // An embedded NUL would end the symbol early, and the printer would take the remaining bytes as
  // ordinary input.
  if (data.find('\0') != std::string::npos) return error(std::string(name) + " data must not contain a NUL byte");
  out += {GS, 'k', symbology};
  out += data;
  out += '\0';
  return ok_status();
}

// Model and module size are set and the data is stored before the print command, which prints
// whatever is stored. The length counts three bytes beyond the data: 300 bytes give 303, or
// 0x012F, sent as 0x2F 0x01.
Status append_qr(std::string& out, const std::string& data) {
  if (data.size() > 0xFFFF - 3)
    return error("QR code data is too long: " + std::to_string(data.size()) + " bytes (at most 65532)");
  std::size_t stored = data.size() + 3;
  out += {GS, '(', 'k', 0x04, 0x00, 0x31, 0x41, 0x32, 0x00};  // model 2
  out += {GS, '(', 'k', 0x03, 0x00, 0x31, 0x43, 0x08};        // module size 8
  out += {GS, '(', 'k', static_cast<char>(stored & 0xFF), static_cast<char>(stored >> 8), 0x31, 0x50, 0x30};
  out += data;
  out += {GS, '(', 'k', 0x03, 0x00, 0x31, 0x51, 0x30};  // print
  return ok_status();
}

const std::string kFullCut = {GS, 'V', 0x00};

}  // namespace

// The unnamed pointer is never used; its type selects this overload.
Result<LabelData> read_json_record(const json& value, LabelData*) {
  CVL_TRY(f, FieldReader::open(value, "struct LabelData"));
  LabelData label;
  f.required("title", label.title);
  f.required("barcode", label.barcode);
  f.required("barcode_type", label.barcode_type);
  f.required("text_lines", label.text_lines);
  f.required("price", label.price);
  f.required("width", label.width);
  f.required("height", label.height);
  return f.finish(std::move(label));
}

Result<std::string> build_barcode_bytes(const std::string& data, const std::string& barcode_type,
                                        std::uint32_t label_width) {
  auto type = ascii_upper(barcode_type);
  // Unknown types are refused before any bytes are built. The error repeats the caller's spelling,
  // not the upper-cased one.
  if (type != "CODE128" && type != "CODE39" && type != "EAN13" && type != "QRCODE")
    return error("Unsupported barcode type: " + barcode_type);
  std::string out = {ESC, '@', ESC, 'a', 0x01};
  CVL_TRY(width_ok, append_print_area_width(out, label_width));
  (void)width_ok;
  // The last branch needs no test of its own, since the check above leaves only QRCODE for it.
  Status symbol = ok_status();
  if (type == "CODE128")
    symbol = append_code128(out, data);
  else if (type == "CODE39")
    symbol = append_nul_terminated(out, 0x04, data, "CODE39");
  else if (type == "EAN13")
    symbol = append_nul_terminated(out, 0x02, data, "EAN13");
  else
    symbol = append_qr(out, data);
  if (!symbol) return symbol.take_error();
  out += kFullCut;
  return out;
}

Result<std::string> build_label_bytes(const LabelData& label) {
  std::string out = {ESC, '@'};
  CVL_TRY(width_ok, append_print_area_width(out, label.width));
  (void)width_ok;
  if (!label.title.empty()) {
    out += {ESC, 'a', 0x01, ESC, '!', 0x30};
    out += escpos_safe_text(label.title);
    out += '\n';
  }
  if (!label.barcode.empty()) {
    out += {ESC, 'a', 0x01};
    // The barcode is not filtered like the text, because its length byte tells the printer how
    // many bytes are data.
    CVL_TRY(barcode_ok, append_code128(out, label.barcode));
    (void)barcode_ok;
    out += '\n';
  }
  // Resets the print mode so that the text lines do not inherit the title's.
  out += {ESC, '!', 0x00};
  for (const auto& line : label.text_lines) {
    out += escpos_safe_text(line);
    out += '\n';
  }
  // Zero and negative prices print no line; 12.5 prints as "12.50 TL".
  if (label.price > 0) {
    out += {ESC, 'a', 0x01, ESC, '!', 0x20};
    out += format_fixed(label.price, 2) + " TL\n";
  }
  out += kFullCut;
  return out;
}

}  // namespace cvl
