// The ESC/POS commands that receipts, kitchen tickets and test pages use, as
// byte strings ready to append to a printer stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cvl {

namespace escpos {

namespace detail {
inline constexpr char kInitialise[] = {0x1B, 0x40};
inline constexpr char kAlignCentre[] = {0x1B, 0x61, 0x01};
inline constexpr char kAlignLeft[] = {0x1B, 0x61, 0x00};
inline constexpr char kQrModel2[] = {0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00};
inline constexpr char kQrModuleSize6[] = {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x06};
inline constexpr char kQrErrorCorrectionM[] = {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, 0x31};
inline constexpr char kQrPrint[] = {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30};
inline constexpr char kFeedAndCut[] = {0x1D, 0x56, 0x41, 0x02};
}  // namespace detail

// ESC @: initialise the printer.
inline constexpr std::string_view kInitialise{detail::kInitialise, sizeof detail::kInitialise};
// ESC a 1 / ESC a 0: centre or left-align the following lines.
inline constexpr std::string_view kAlignCentre{detail::kAlignCentre, sizeof detail::kAlignCentre};
inline constexpr std::string_view kAlignLeft{detail::kAlignLeft, sizeof detail::kAlignLeft};
// GS ( k: QR model 2, module size 6, error correction M, print the stored code.
inline constexpr std::string_view kQrModel2{detail::kQrModel2, sizeof detail::kQrModel2};
inline constexpr std::string_view kQrModuleSize6{detail::kQrModuleSize6, sizeof detail::kQrModuleSize6};
inline constexpr std::string_view kQrErrorCorrectionM{detail::kQrErrorCorrectionM, sizeof detail::kQrErrorCorrectionM};
inline constexpr std::string_view kQrPrint{detail::kQrPrint, sizeof detail::kQrPrint};
// GS V 65 2: feed and cut.
inline constexpr std::string_view kFeedAndCut{detail::kFeedAndCut, sizeof detail::kFeedAndCut};

// The store command's two length bytes count the data plus three bytes, so
// this is the most QR data one store command can carry.
inline constexpr std::size_t kQrMaxDataBytes = 0xFFFF - 3;

// Appends GS ( k store (pL pH 31 50 30, then the data). Data longer than
// kQrMaxDataBytes cannot be described by the length bytes; nothing is
// appended and the answer is false.
bool append_qr_store(std::string& out, std::string_view data);

}  // namespace escpos

// Text from outside (a customer's name, notes or address, item names, the
// footer) as printable text only: every byte below 0x20 and DEL would reach
// the printer as a command (ESC p opens the drawer, GS V cuts the paper).
// Tabs, carriage returns and line feeds become a space, so that words stay
// apart and a text cannot start lines of its own; the other control bytes
// are dropped. Bytes from 0x80 up are UTF-8 text and pass unchanged.
std::string escpos_safe_text(std::string_view text);

// Appends GS ! n for character size 1 to 3: n = (s - 1) * 16 + (s - 1).
// 0 counts as 1 and anything above 3 as 3.
void escpos_text_size(std::string& out, std::uint8_t size);

}  // namespace cvl
