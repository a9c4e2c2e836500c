/*
 * Finds an asset's type in two steps: the path's extension is looked up in a fixed table, and when
 * no row matches, the first bytes of the content are compared with known signatures. A known
 * extension therefore wins even over content that contradicts it. If both steps fail, the answer
 * is the general binary type. No state is kept between calls.
 */
#include "shell/mime_type.hpp"

#include <array>
#include <utility>

#include "common/text.hpp"

namespace cvl {

namespace {

// The size must equal the number of rows. Spare pairs would be empty, so a path without an
// extension would match one and get an empty type instead of being sniffed.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kByExtension = {{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/vnd.microsoft.icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
    {"txt", "text/plain"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"pdf", "application/pdf"},
}};

// Looks at the last path segment alone: "a/b.tar.gz" gives "gz", while "v1.2/readme" and
// ".profile" give nothing.
std::string_view extension_of(std::string_view path) {
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool begins(std::string_view content, std::string_view magic) { return content.substr(0, magic.size()) == magic; }

std::string_view sniff(std::string_view content) {
  using namespace std::string_view_literals;
  if (begins(content, "\x89PNG\r\n\x1A\n"sv)) return "image/png";
  if (begins(content, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (begins(content, "GIF87a"sv) || begins(content, "GIF89a"sv)) return "image/gif";
  if (begins(content, "RIFF"sv) && content.substr(8, 4) == "WEBP"sv) return "image/webp";
  // The sv suffix keeps the leading zero byte; as a plain C string the signature would be empty
  // and match everything.
  if (begins(content, "\0asm"sv)) return "application/wasm";
  if (begins(content, "wOF2"sv)) return "font/woff2";
  if (begins(content, "wOFF"sv)) return "font/woff";
  if (begins(content, "%PDF-"sv)) return "application/pdf";
  auto head = ascii_lower(trim_ascii(content.substr(0, 512)));
  if (begins(head, "<!doctype html") || begins(head, "<html")) return "text/html";
  // An XML declaration is not enough: "<svg" must also appear within the 512 bytes examined.
  if (begins(head, "<svg") || (begins(head, "<?xml") && head.find("<svg") != std::string::npos)) return "image/svg+xml";
  return {};
}

}  // namespace

std::string mime_type_for(std::string_view path, std::string_view content) {
  auto ext = ascii_lower(extension_of(path));
  for (const auto& [e, mime] : kByExtension)
    if (e == ext) return std::string(mime);
  auto sniffed = sniff(content);
  if (!sniffed.empty()) return std::string(sniffed);
  return "application/octet-stream";
}

bool is_text_mime(std::string_view mime) {
  return starts_with(mime, "text/") || mime == "application/json" || mime == "application/manifest+json" ||
         mime == "image/svg+xml";
}

}  // namespace cvl
