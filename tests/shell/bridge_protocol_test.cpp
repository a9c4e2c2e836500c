/*
 * Checks the text format between the page and the host, and the rules for where a window or frame
 * may go. A call is a secret, a newline and a JSON object; the secret is checked before the JSON
 * is read, and the answer goes back as an envelope with either a value or an error. The user
 * script puts the secret where its own code can use it but the page cannot read it. Navigation is
 * judged from the address text alone, with one function for the main window and another for
 * requests of any frame.
 */
#include "shell/bridge_protocol.hpp"

#include <gtest/gtest.h>

#include "shell/app_origin.hpp"

namespace cvl {
namespace {

// The refusal cases below include near misses of this value: one differs in the last character and
// one is a character short, so a prefix match is not enough.
const std::string kSecret = "5f2c9a";

TEST(BridgeProtocol, ReadsAMessageWithTheSecret) {
  auto m = parse_bridge_message(kSecret + "\n{\"name\":\"get_app_version\",\"args\":{\"a\":1}}", kSecret);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->name, "get_app_version");
  EXPECT_EQ(m->args, json({{"a", 1}}));
  // A call without args gets an empty object and not null, so a command can look up keys without a
  // check of its own.
  auto no_args = parse_bridge_message(kSecret + "\n{\"name\":\"x\"}", kSecret);
  ASSERT_TRUE(no_args);
  EXPECT_EQ(no_args->args, json::object());
}

TEST(BridgeProtocol, RefusesOrRejectsBadMessages) {
  struct Case {
    std::string message;
    const char* error;
  };
  // The two errors keep the stages apart. A missing or wrong secret is refused whatever follows
  // it; with the right one, a body that is not JSON, not an object, or has a name that is not a
  // string is invalid.
  const std::vector<Case> cases = {
      {"{\"name\":\"x\"}", "bridge call refused"},        {"5f2c9b\n{\"name\":\"x\"}", "bridge call refused"},
      {"5f2c9\n{\"name\":\"x\"}", "bridge call refused"}, {"\n{\"name\":\"x\"}", "bridge call refused"},
      {kSecret + "\nnot json", "invalid bridge message"}, {kSecret + "\n{\"name\":5}", "invalid bridge message"},
      {kSecret + "\n[\"x\"]", "invalid bridge message"},
  };
  for (const auto& c : cases) {
    auto m = parse_bridge_message(c.message, kSecret);
    ASSERT_FALSE(m) << c.message;
    EXPECT_EQ(m.error(), c.error) << c.message;
  }
  // The empty first line equals the empty secret here, so a plain comparison would let this call
  // through.
  EXPECT_FALSE(parse_bridge_message("\n{\"name\":\"x\"}", ""));  // no secret, no calls
}

TEST(BridgeProtocol, AnswerEnvelope) {
  EXPECT_EQ(bridge_answer_text(json("1.2.20")), R"({"ok":true,"value":"1.2.20"})");
  // A null result still carries its value key, so the page can tell it from an error.
  EXPECT_EQ(bridge_answer_text(json(nullptr)), R"({"ok":true,"value":null})");
  EXPECT_EQ(bridge_answer_text(error("command x not found")), R"({"ok":false,"error":"command x not found"})");
  // An error's kind travels beside its unchanged text.
  EXPECT_EQ(bridge_answer_text(error("Port 1 zaten kullanımda.", "already_running")),
            R"({"ok":false,"error":"Port 1 zaten kullanımda.","code":"already_running"})");
  // Bad UTF-8 in an answer is replaced, not thrown.
  EXPECT_EQ(bridge_answer_text(json(std::string("a\xFF"))), "{\"ok\":true,\"value\":\"a\xEF\xBF\xBD\"}");
  // A nested answer reads as the JSON writer writes it, escapes and all.
  const json answer = {{"status", 200},
                       {"headers", {{"x-a\"b", "1"}}},
                       {"data", "[{\"id\":\"o\\1\"}]\n\t\x01"},
                       {"list", json::array({1.5, true, nullptr, json::object(), "ü"})}};
  // The expected text comes from the JSON library: compact, with ü left as it is and bad UTF-8
  // replaced. The envelope has to match it byte for byte.
  EXPECT_EQ(bridge_answer_text(answer),
            R"({"ok":true,"value":)" + answer.dump(-1, ' ', false, json::error_handler_t::replace) + "}");
}

TEST(BridgeProtocol, ScriptHoldsTheSecretOutsideThePageObject) {
  auto script = bridge_user_script("abc123");
  EXPECT_NE(script.find("var key = \"abc123\";"), std::string::npos);
  EXPECT_NE(script.find("handlers.cvl_bridge;"), std::string::npos);
  EXPECT_NE(script.find("\"__CVL_HOST__\""), std::string::npos);
  // The secret must not be inside the invoke function, whose source a page
  // can read with toString().
  auto invoke = script.find("function invoke");
  // Has to hold before the next search: starting from npos, that search would find nothing and
  // pass for the wrong reason.
  ASSERT_NE(invoke, std::string::npos);
  // Searches from the function to the end of the script, so the secret may stand only before it.
  EXPECT_EQ(script.find("abc123", invoke), std::string::npos);
}

// The host has to match as a whole, so localhost.evil and a port of 81 are refused. Schemes are
// compared as written, which is why HTTPS in capitals is refused while https goes to the browser.
// A line break in a mail address refuses it.
TEST(AppOrigin, NavigationOfTheMainWindow) {
  struct Case {
    const char* uri;
    NavigationDecision decision;
  };
  const std::vector<Case> cases = {
      {"cvl://localhost/index.html", NavigationDecision::allow},
      {"cvl://localhost/?mode=customer", NavigationDecision::allow},
      {"cvl://localhost", NavigationDecision::allow},
      {"cvl://localhost.evil/index.html", NavigationDecision::refuse},
      {"cvl://localhost:81/", NavigationDecision::refuse},
      {"https://example.com/a?b=1&c=2", NavigationDecision::open_in_browser},
      {"http://127.0.0.1:5000/", NavigationDecision::open_in_browser},
      {"HTTPS://example.com/", NavigationDecision::refuse},
      {"mailto:help@corvella.app?subject=a%20b", NavigationDecision::open_mail},
      {"mailto:a@b\r\nx", NavigationDecision::refuse},
      {"file:///etc/passwd", NavigationDecision::refuse},
      {"about:blank", NavigationDecision::refuse},
      {"", NavigationDecision::refuse},
  };
  // The address is added to the message because the loop carries on after a failed row.
  for (const auto& c : cases) EXPECT_EQ(main_window_navigation(c.uri), c.decision) << c.uri;
}

TEST(AppOrigin, NavigationRequestsOfAnyFrame) {
  struct Case {
    const char* uri;
    NavigationDecision decision;
  };
  const std::vector<Case> cases = {
      {"cvl://localhost/index.html", NavigationDecision::allow},
      {"about:srcdoc", NavigationDecision::allow},
      {"https://js.stripe.com/v3/", NavigationDecision::allow},
      // Frames the policy admits; the main frame's own loads of them are
      // stopped as they start and go to the browser.
      {"https://js.stripe.com.evil/", NavigationDecision::allow},
      {"https://example.com/", NavigationDecision::allow},
      {"http://localhost:5000/site-embed/menu?tenant=t", NavigationDecision::allow},
      {"http://127.0.0.1:5000/site-embed/menu", NavigationDecision::allow},
      {"http://localhost", NavigationDecision::allow},
      // Other http never loads in a frame.
      {"http://localhost.evil/", NavigationDecision::open_in_browser},
      {"http://127.0.0.10/", NavigationDecision::open_in_browser},
      {"http://example.com/", NavigationDecision::open_in_browser},
      {"mailto:help@corvella.app", NavigationDecision::open_mail},
      {"file:///etc/passwd", NavigationDecision::refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(navigation_request(c.uri), c.decision) << c.uri;
}

}  // namespace
}  // namespace cvl
