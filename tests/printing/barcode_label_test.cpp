/*
 * Compares the printer command bytes built for barcodes, QR codes and labels with sequences
 * written out by hand, and checks how a label is read from JSON. A barcode job is start, width,
 * symbol and cut; a label adds title, text lines and price around an optional barcode. Inputs that
 * would not fit a command's length or width field must give an error instead of bytes.
 */
#include "printing/barcode_label.hpp"

#include <gtest/gtest.h>

#include "common/json_reader.hpp"

namespace cvl {
namespace {

// Appending one char at a time keeps zero bytes, which would end a plain string literal.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

const std::string kStart = bytes({0x1B, 0x40, 0x1B, 0x61, 0x01});
const std::string kCut = bytes({0x1D, 0x56, 0x00});

TEST(Barcode, SymbologiesAndWidth) {
  auto code128 = build_barcode_bytes("12345", "code128", 576);
  ASSERT_TRUE(code128) << code128.error();
  // The width goes out low byte first: 576 is 0x0240, hence 40 02. CODE128 carries a length byte
  // (05) before its data and no terminator.
  EXPECT_EQ(*code128, kStart + bytes({0x1D, 0x57, 0x40, 0x02}) +
                          bytes({0x1D, 0x6B, 0x49, 0x05, 0x31, 0x32, 0x33, 0x34, 0x35}) + kCut);

  auto code39 = build_barcode_bytes("AB1", "CODE39", 1);
  ASSERT_TRUE(code39);
  // CODE39 has no length byte and ends at a NUL, which is why data containing a NUL is refused
  // below.
  EXPECT_EQ(*code39, kStart + bytes({0x1D, 0x57, 0x01, 0x00}) + bytes({0x1D, 0x6B, 0x04}) + "AB1" + '\0' + kCut);

  auto ean = build_barcode_bytes("4006381333931", "ean13", 0);
  ASSERT_TRUE(ean);
  EXPECT_NE(ean->find(bytes({0x1D, 0x6B, 0x02}) + "4006381333931" + '\0'), std::string::npos);

  std::string data(20, 'x');
  auto qr = build_barcode_bytes(data, "QRCODE", 384);
  ASSERT_TRUE(qr);
  // The third command's length counts its three fixed bytes 31 50 30 as well as the data: 20 + 3 =
  // 23.
  std::string symbol = bytes({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00}) +
                       bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x08}) +
                       bytes({0x1D, 0x28, 0x6B, 23, 0x00, 0x31, 0x50, 0x30}) + data +
                       bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
  EXPECT_EQ(*qr, kStart + bytes({0x1D, 0x57, 0x80, 0x01}) + symbol + kCut);
}

TEST(Barcode, RefusedInputs) {
  struct Case {
    std::string data;
    std::string type;
    std::uint32_t width;
    std::string error;
  };
  // The limits follow from field sizes: one length byte allows 255, a two-byte width allows 65535,
  // and the QR length includes three fixed bytes, leaving 65535 - 3 = 65532. The explicit size 3
  // keeps "A\0B" from being cut to "A".
  const Case cases[] = {
      {"1", "upc", 576, "Unsupported barcode type: upc"},
      {std::string(256, '1'), "CODE128", 576, "CODE128 data is too long: 256 bytes (at most 255)"},
      {"1", "CODE128", 65536, "Label width 65536 is too large (at most 65535)"},
      {std::string(65533, 'q'), "QRCODE", 576, "QR code data is too long: 65533 bytes (at most 65532)"},
      {std::string("A\0B", 3), "CODE39", 576, "CODE39 data must not contain a NUL byte"},
  };
  for (const auto& c : cases) {
    auto r = build_barcode_bytes(c.data, c.type, c.width);
    ASSERT_FALSE(r) << c.type;
    EXPECT_EQ(r.error(), c.error);
  }
  // Both limits are themselves accepted, even together.
  EXPECT_TRUE(build_barcode_bytes(std::string(255, '1'), "CODE128", 65535));
}

LabelData label(std::string title, std::string barcode, double price) {
  // The type given is EAN13, yet the tests below expect the label's barcode in CODE128 form and
  // held to CODE128's limit.
  return LabelData{std::move(title), std::move(barcode), "EAN13", {"Line 1", "Line 2"}, price, 576, 40};
}

TEST(Label, Layout) {
  auto plain = build_label_bytes(label("", "", 0));
  ASSERT_TRUE(plain);
  // Without title and barcode nothing centres the lines; no price line at 0.
  EXPECT_EQ(*plain, bytes({0x1B, 0x40, 0x1D, 0x57, 0x40, 0x02, 0x1B, 0x21, 0x00}) + "Line 1\nLine 2\n" + kCut);

  auto full = build_label_bytes(label("Cake", "12345", 12.5));
  ASSERT_TRUE(full);
  // The order is title, barcode, text lines, price. The size set for the title is reset before the
  // lines, and 12.5 is printed with two decimals.
  EXPECT_EQ(*full, bytes({0x1B, 0x40, 0x1D, 0x57, 0x40, 0x02}) + bytes({0x1B, 0x61, 0x01, 0x1B, 0x21, 0x30}) +
                       "Cake\n" + bytes({0x1B, 0x61, 0x01, 0x1D, 0x6B, 0x49, 0x05}) + "12345\n" +
                       bytes({0x1B, 0x21, 0x00}) + "Line 1\nLine 2\n" + bytes({0x1B, 0x61, 0x01, 0x1B, 0x21, 0x20}) +
                       "12.50 TL\n" + kCut);

  auto wide = label("", std::string(300, '9'), 0);
  EXPECT_EQ(build_label_bytes(wide).error(), "CODE128 data is too long: 300 bytes (at most 255)");
  // Starting again with an empty barcode leaves the width as the only fault.
  wide = label("", "", 0);
  wide.width = 70000;
  EXPECT_EQ(build_label_bytes(wide).error(), "Label width 70000 is too large (at most 65535)");
}

TEST(Label, ReadsAllSevenFields) {
  json value = {{"title", "T"}, {"barcode", "B"}, {"barcode_type", "CODE128"}, {"text_lines", {"a"}}, {"price", 2.25},
                {"width", 384}, {"height", 10}};
  auto r = read_json<LabelData>(value);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->text_lines, std::vector<std::string>{"a"});
  EXPECT_EQ(r->width, 384u);
  // Even height, the last field, is required. Assigning it again below puts the key back, so the
  // second error is about the value's range and not its absence.
  value.erase("height");
  EXPECT_EQ(read_json<LabelData>(value).error(), "missing field `height`");
  value["height"] = -1;
  EXPECT_EQ(read_json<LabelData>(value).error(), "invalid value: integer `-1`, expected u32");
}

}  // namespace
}  // namespace cvl
