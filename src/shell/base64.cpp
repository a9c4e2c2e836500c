/*
 * Converts between bytes and Base64 text by gathering three bytes, or four characters of six bits,
 * in one 24-bit number and cutting it up the other way. Padding appears only in the last group,
 * and decoding gives up at the first group that breaks the format.
 */
#include "shell/base64.hpp"

namespace cvl {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46, giving "TWFu".
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes are left, placed at the top with zero bits below: "M" gives 19 and 16, so
    // "TQ==".
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int a = sextet(text[i]), b = sextet(text[i + 1]);
    // -2 marks padding where it is permitted and -1 a bad character. An "=" in an earlier group
    // goes through sextet and comes out as -1, so it is refused.
    int c = text[i + 2] == '=' && last && text[i + 3] == '=' ? -2 : sextet(text[i + 2]);
    int d = text[i + 3] == '=' && last ? -2 : sextet(text[i + 3]);
    if (a < 0 || b < 0 || c == -1 || d == -1) return std::nullopt;
    unsigned v = static_cast<unsigned>(a) << 18 | static_cast<unsigned>(b) << 12;
    if (c >= 0) v |= static_cast<unsigned>(c) << 6;
    if (d >= 0) v |= static_cast<unsigned>(d);
    out += static_cast<char>(v >> 16 & 255);
    if (c >= 0) out += static_cast<char>(v >> 8 & 255);
    if (d >= 0) out += static_cast<char>(v & 255);
    // "=" in the third place needs one in the fourth.
    if (c < 0 && d >= 0) return std::nullopt;
  }
  return out;
}

}  // namespace cvl
