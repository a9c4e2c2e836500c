/*
 * Calls check_wordpress_credentials against loopback servers and compares its text with the exact
 * wording expected. The servers' recorded requests then show what was sent, and to whom.
 */
#include "store/wordpress_check.hpp"

#include <gtest/gtest.h>

#include "support/loopback_http_server.hpp"

namespace cvl {
namespace {

using testing_support::CannedResponse;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;

TEST(WordPressCheck, SendsOneAuthenticatedGetAndReportsTheStatus) {
  struct Case {
    int status;
    const char* reason;
    std::string expected;
  };
  // The 500 row answers with the reason "Oops" but expects "Internal Server Error", so the message
  // must come from the status code and not from the server's wording.
  const Case cases[] = {
      {200, "OK", "WordPress sync successful"},
      {204, "No Content", "WordPress sync successful"},
      {401, "Unauthorized", "WordPress sync failed: 401 Unauthorized"},
      {500, "Oops", "WordPress sync failed: 500 Internal Server Error"},
  };
  for (const auto& c : cases) {
    LoopbackHttpServer site([&](const RecordedRequest&) {
      CannedResponse r;
      r.status = c.status;
      r.reason = c.reason;
      r.body = "[]";
      return r;
    });
    auto r = check_wordpress_credentials(site.base_url(), "shop", "p:ss");
    // Success text is the value and failure text is the error, so one comparison serves both.
    EXPECT_EQ(r ? *r : r.error(), c.expected);
    auto seen = site.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/wp-json/wp/v2/products");
    // Basic credentials are user, colon, password in Base64. The password "p:ss" has a colon of
    // its own, which must survive.
    EXPECT_EQ(seen[0].header("authorization"), "Basic c2hvcDpwOnNz");
  }
}

TEST(WordPressCheck, CredentialsStayWithTheSiteAndOffPlainHttpElsewhere) {
  // Declared before `site`, whose handler refers to it, so it is destroyed after that server's
  // threads have been joined.
  LoopbackHttpServer elsewhere([](const RecordedRequest&) { return CannedResponse{}; }, "127.0.0.2");
  LoopbackHttpServer site([&](const RecordedRequest&) {
    CannedResponse r;
    r.status = 302;
    r.reason = "Found";
    r.headers = {{"Location", elsewhere.base_url() + "/collect"}};
    return r;
  });
  auto moved = check_wordpress_credentials(site.base_url() + "/", "a", "b");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), "WordPress sync failed: 302 Found");
  // The path is appended to the base URL as given, so a trailing slash is doubled.
  EXPECT_EQ(site.requests().at(0).target, "//wp-json/wp/v2/products");
  EXPECT_TRUE(elsewhere.requests().empty());

  auto plain = check_wordpress_credentials("http://shop.example", "a", "b");
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "Failed to connect: credentials are sent only over https (or to this machine)");

  // The "#" would turn the appended path into a fragment, leaving a URL that names the local file
  // itself.
  auto local_file = check_wordpress_credentials("file:///etc/passwd#", "a", "b");
  ASSERT_FALSE(local_file);
  EXPECT_EQ(local_file.error(), "Failed to connect: unsupported URL scheme: only http and https are allowed");

  auto refused =
      check_wordpress_credentials("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::refused_port()), "a", "b");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Failed to connect: tcp connect error: connection refused");
}

}  // namespace
}  // namespace cvl
