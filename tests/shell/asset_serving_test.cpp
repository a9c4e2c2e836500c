/*
 * Checks how a request for a page asset becomes content: its path is decoded and looked up in a
 * table with fallbacks, its type is read from the extension or the bytes, and the content policy
 * is built around it. Compressed data is packed here with the Brotli encoder and unpacked by the
 * code under test. Each test calls plain functions on values it builds itself, so they share no
 * state and can run in any order.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.hpp"
#include "shell/asset_lookup.hpp"
#include "shell/brotli_decode.hpp"
#include "shell/content_policy.hpp"
#include "shell/mime_type.hpp"

namespace cvl {
namespace {

struct LookupCase {
  const char* label;
  const char* request;
  const char* served;
  // At most one line is expected for each lookup. It names the first fallback tried, which need
  // not be the asset served.
  const char* logged;  // empty: nothing
};

// GoogleTest finds this by argument-dependent lookup and shows the request for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.request; }

class AssetLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(AssetLookup, FindsTheAssetOrFallsBack) {
  AssetTable table;
  // There is a /menu.html but no /menu, and one name has a blank, so that the .html fallback and
  // percent decoding each have something to find.
  table.add("/index.html", "index");
  table.add("/assets/app.js", "app");
  table.add("/menu.html", "menu");
  table.add("/a b.css", "spaced");
  std::vector<std::string> lines;
  // The line arrives as a view, so it is copied into a string that outlives the call.
  auto hit = lookup_asset(GetParam().request, table, [&](std::string_view l) { lines.emplace_back(l); });
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->path, GetParam().served);
  if (*GetParam().logged == '\0') {
    EXPECT_TRUE(lines.empty());
  } else {
    EXPECT_EQ(lines, std::vector<std::string>{GetParam().logged});
  }
}

// For "/menu//" one slash is dropped, "/menu/" is not in the table, "/menu/.html" is not either,
// and /index.html is served. "/tables/42" takes the same path, and its log line still names the
// .html page. The labels become test names, so they hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AssetLookup,
                         ::testing::Values(LookupCase{"root", "/", "/index.html", ""},
                                           LookupCase{"empty", "", "/index.html", ""},
                                           LookupCase{"asset", "/assets/app.js", "/assets/app.js", ""},
                                           LookupCase{"trailing_slash", "/assets/app.js/", "/assets/app.js", ""},
                                           LookupCase{"percent_decoded", "/a%20b.css", "/a b.css", ""},
                                           LookupCase{"route_with_html_page", "/menu", "/menu.html",
                                                      "Asset `/menu` not found; fallback to /menu.html"},
                                           LookupCase{"client_route", "/tables/42", "/index.html",
                                                      "Asset `/tables/42` not found; fallback to /tables/42.html"},
                                           LookupCase{"only_one_slash_dropped", "/menu//", "/index.html",
                                                      "Asset `/menu/` not found; fallback to /menu/.html"}),
                         [](const auto& info) { return std::string(info.param.label); });

// With an empty table even the last fallback is missing, so there is no result. A null log
// callback is accepted on this path.
TEST(AssetLookup, NothingWithoutIndex) {
  AssetTable table;
  EXPECT_FALSE(lookup_asset("/x", table, nullptr));
}

// %41 and %2f become A and a slash. %zz is not hexadecimal and %4 is cut short, so both stay as
// they are.
TEST(PercentDecode, KeepsMalformedEscapes) { EXPECT_EQ(percent_decode("%41%2f%zz%4"), "A/%zz%4"); }

struct MimeCase {
  const char* path;
  std::string content;
  const char* mime;
};

// The extension is compared without regard to case, and the bytes are looked at when it is absent.
// The PNG sample gives its length of 12, the eight signature bytes and four dots. HTML is
// recognised after leading blanks, and what matches nothing is a plain byte stream.
TEST(MimeType, FromExtensionThenContent) {
  const std::vector<MimeCase> cases = {
      {"/index.html", "", "text/html"},
      {"/assets/index-1.js", "", "text/javascript"},
      {"/assets/a.CSS", "", "text/css"},
      {"/assets/logo.svg", "", "image/svg+xml"},
      {"/assets/f.woff2", "", "font/woff2"},
      {"/manifest.webmanifest", "", "application/manifest+json"},
      {"/noext", std::string("\x89PNG\r\n\x1A\n....", 12), "image/png"},
      {"/noext", "  <!DOCTYPE html><html>", "text/html"},
      {"/noext", "plain bytes", "application/octet-stream"},
      {"/.hidden", "", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(mime_type_for(c.path, c.content), c.mime) << c.path;
  EXPECT_TRUE(is_text_mime("text/javascript"));
  EXPECT_FALSE(is_text_mime("image/png"));
}

// The whole text is compared, so a source added, dropped or moved has to be changed here too.
TEST(ContentPolicy, FixedText) {
  EXPECT_EQ(content_security_policy(),
            "default-src 'self'; script-src 'self' 'unsafe-inline' 'unsafe-eval'; style-src 'self' 'unsafe-inline'; "
            "connect-src 'self' http://localhost:* https://localhost:* ws://localhost:* wss://localhost:* "
            "http://127.0.0.1:* ws://127.0.0.1:* https://api.stripe.com https://connect.squareup.com "
            "https://api.sumup.com https://oauth.zettle.com "
            "https://*.deliveroo.com https://maps.googleapis.com https: wss: ws:; img-src 'self' data: https:; "
            "font-src 'self' data:; frame-src 'self' https://js.stripe.com https: http://localhost:* "
            "http://127.0.0.1:*;");
}

TEST(ContentPolicy, AddsHashesAndNonces) {
  std::vector<std::string_view> hashes = {"'sha256-AAA='", "'sha256-BBB='"};
  auto text = content_security_policy(hashes, "n1", "n2");
  // Hashes go to script-src alone, while each nonce goes to its own directive. The place matters:
  // browsers ignore 'unsafe-inline' in a directive that holds a hash or nonce.
  EXPECT_NE(text.find("script-src 'self' 'unsafe-inline' 'unsafe-eval' 'sha256-AAA=' 'sha256-BBB=' 'nonce-n1'; "
                      "style-src 'self' 'unsafe-inline' 'nonce-n2'; connect-src"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.back(), ';');
}

TEST(BrotliDecode, RoundTripAndBadInput) {
  std::string original(100000, 'x');
  // Every seventh character is varied, so the data is not one long run and a misplaced piece would
  // show in the comparison.
  for (std::size_t i = 0; i < original.size(); i += 7) original[i] = static_cast<char>('a' + i % 26);
  std::string packed(BrotliEncoderMaxCompressedSize(original.size()), '\0');
  // Goes in as the room available and comes out as the length written.
  std::size_t size = packed.size();
  ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, original.size(),
                                    reinterpret_cast<const uint8_t*>(original.data()), &size,
                                    reinterpret_cast<uint8_t*>(packed.data())));
  // Cuts off the unused room, which would otherwise follow the stream as zero bytes.
  packed.resize(size);
  auto unpacked = brotli_decompress(packed);
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(*unpacked, original);
  // Half a stream is an error and not a shorter result, so a cut-off asset cannot pass for a whole
  // one.
  EXPECT_EQ(brotli_decompress(packed.substr(0, packed.size() / 2)).error(), "invalid brotli data");
  EXPECT_FALSE(brotli_decompress("not brotli at all"));
}

}  // namespace
}  // namespace cvl
