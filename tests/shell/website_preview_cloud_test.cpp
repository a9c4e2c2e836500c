// The real corvella-manager as the demo manager against the cloud stand-in:
// the website editor, in embed mode, frames the live menu preview that the
// stand-in serves on its own loopback origin. The frame loads in the window
// (the content policy admits it and its load is not handed to the browser),
// and from inside it the host bridge answers nothing but a refusal: no
// command runs.
#include <gtest/gtest.h>

#include "shell/station_harness.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

// Run inside the preview frame: what it is, and what it gets when it tries
// the bridge, both the page's global and the message handler itself.
constexpr const char* kTryTheBridge = R"JS(
const done = arguments[arguments.length - 1];
const out = { href: location.href, text: document.body ? document.body.textContent : "", host: typeof window.__CVL_HOST__ };
try {
  out.parent = typeof parent.__CVL_HOST__;
} catch (e) {
  out.parent = "blocked";
}
const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.cvl_bridge;
if (!h) {
  out.noHandler = true;
  done(out);
  return;
}
h.postMessage("0123456789abcdef\n" + JSON.stringify({ name: "open_url_prefer_opera", args: { url: "https://example.com/from-frame" } }))
  .then((t) => { out.reply = t; done(out); }, (e) => { out.rejected = String(e); done(out); });
)JS";

TEST(StationWithCloud, WebsitePreviewFramesThePublicSiteThatCannotReachTheHost) {
  Station station("cvl-website-preview");
  const fs::path& root = station.root();
  // Addresses meant for the user's browser land in a file instead.
  const fs::path opened = root / "opened.txt";
  const std::string path = path_with_recording_browser(root, opened);

  ASSERT_TRUE(station.standin().ready());
  const auto session = CloudStandin::sign_in("manager");
  ASSERT_FALSE(session.token.empty());
  ASSERT_EQ(
      http_request("PUT", CloudStandin::url() + "/api/settings?tenantId=" + session.tenant,
                   {{"site", {{"embedEnabled", true}, {"existingWebsite", "https://harbourstreetkitchen.example"}}}},
                   session.token)
          .status,
      200);

  ASSERT_EQ(station.start({.mode = "admin", .env = {{"PATH", path}}}), "");
  WebDriver& driver = station.driver();
  std::string failure;
  ASSERT_EQ(sign_in_demo_role(driver, "manager", 60s), "") << station.driver_log();

  // The editor sits in the growth screen's brand tab.
  ASSERT_EQ(click_text(driver, "[data-nav=growth]"), "");
  ASSERT_EQ(click_text(driver, "[role=tab]", "Brand Centre"), "");
  ASSERT_EQ(click_text(driver, "[role=tab]", "Profile"), "");
  std::string element;
  ASSERT_TRUE(poll_until(30s, [&] {
    auto found = driver.command("POST", "/element", {{"using", "css selector"}, {"value", ".cvl-web-preview iframe"}});
    if (found.status != 200) return false;
    element = found.body["value"].dump();
    return true;
  })) << driver.execute("return document.querySelector('[data-screen=website]')?.outerHTML ?? null;").dump();
  ASSERT_EQ(driver.command("POST", "/frame", {{"id", json::parse(element)}}).status, 200);

  // The stand-in's menu page, loaded inside the frame.
  json inside;
  ASSERT_TRUE(poll_until(30s,
                         [&] {
                           inside = driver.execute_async(kTryTheBridge, &failure);
                           return inside.is_object() &&
                                  inside["text"].get<std::string>().find("Harbour Street Kitchen") != std::string::npos;
                         }))
      << inside.dump() << failure;
  EXPECT_EQ(inside["href"].get<std::string>().rfind("http://127.0.0.1:5000/site-embed/menu?tenant=", 0), 0u)
      << inside.dump();
  EXPECT_EQ(inside["host"], "undefined") << inside.dump();
  EXPECT_EQ(inside["parent"], "blocked") << inside.dump();
  if (!inside.contains("noHandler")) {
    EXPECT_EQ(inside["reply"], R"({"ok":false,"error":"bridge call refused"})") << inside.dump();
  }
  driver.command("POST", "/frame/parent", json::object());

  // The same command from the app itself does reach the browser, so the
  // frame's would have been written first had it run.
  EXPECT_EQ(
      driver.execute_async("const done = arguments[arguments.length - 1];"
                           "window.__CVL_HOST__.invoke('open_url_prefer_opera', "
                           "{url: 'https://example.com/from-app'}).then(() => done('ran'), e => done(String(e)));"),
      "ran");
  std::string browser;
  EXPECT_TRUE(poll_until(20s, [&] {
    browser = read_text_file(opened);
    return browser.find("https://example.com/from-app\n") != std::string::npos;
  })) << browser;
  EXPECT_EQ(browser.find("from-frame"), std::string::npos) << browser;
  // The preview's own load stayed in its frame.
  EXPECT_EQ(browser.find("site-embed"), std::string::npos) << browser;
  EXPECT_TRUE(poll_until(10s, [&] {
    return station.driver_log().find("[WARN] bridge message refused: wrong secret") != std::string::npos;
  }));
  EXPECT_EQ(driver.execute("return location.href;"), "cvl://localhost/index.html");

  driver.delete_session();
}

}  // namespace
}  // namespace cvl
