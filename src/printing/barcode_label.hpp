// ESC/POS bytes for a single barcode and for a product label.
//
// Fields that have a fixed-size length in ESC/POS are checked instead of
// being cut short: CODE128 data of at most 255 bytes, QR data of at most
// 65532 bytes, print-area widths of at most 65535. Too large a value gives an
// error text and no bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"

namespace cvl {

struct LabelData {
  std::string title;         // large centred first line; empty means none
  std::string barcode;       // CODE128 data; empty means none
  std::string barcode_type;  // read, not used: label barcodes are CODE128
  std::vector<std::string> text_lines;
  double price = 0;  // printed with " TL" when above 0
  std::uint32_t width = 0;
  std::uint32_t height = 0;  // read, not used
};

// All seven fields are required.
Result<LabelData> read_json_record(const json& value, LabelData*);

// ESC @, ESC a 1, GS W width, the symbol, GS V 0. `barcode_type` is compared
// after upper-casing: CODE128, CODE39, EAN13, QRCODE; anything else answers
// "Unsupported barcode type: " + barcode_type.
Result<std::string> build_barcode_bytes(const std::string& data, const std::string& barcode_type,
                                        std::uint32_t label_width);

Result<std::string> build_label_bytes(const LabelData& label);

}  // namespace cvl
