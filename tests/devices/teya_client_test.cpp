// The Teya client against an HTTPS stand-in for both the Teya API and its
// identity host (self-signed certificate, passed as the CA bundle setting).
#include <gtest/gtest.h>

#include <atomic>
#include <regex>

#include "devices/command_call.hpp"
#include "devices/secret_output_guard.hpp"
#include "payments/teya_client.hpp"
#include "support/loopback_https_server.hpp"

namespace cvl::teya {
namespace {

using testing_support::CannedResponse;
using testing_support::RecordedRequest;

constexpr const char* kSecret = "s3cr3t-client-secret";
constexpr const char* kIssuedToken = "tok-issued-9f8e7d";

// Tests choose the replies through token_answer and api_answer, run the client, then check the
// requests that server_ recorded.
class TeyaTest : public ::testing::Test {
 protected:
  TeyaTest()
      : guard_({kSecret, kIssuedToken, "tok-issued-second", "given-access-token"}),
        server_([this](const RecordedRequest& r) { return answer(r); }) {
    TeyaSettings s;
    // The live identity host is the loopback server, while the sandbox one ends in .invalid, a
    // domain reserved never to resolve, so a token request sent to the wrong host fails.
    s.live_identity_host = server_.host();
    s.sandbox_identity_host = "sandbox.invalid";
    s.sandbox_domain = "sandbox.teya.test";
    s.ca_bundle = server_.ca_bundle();
    s.request_timeout = std::chrono::milliseconds(2000);
    // The client's clock moves when a test sets clock_seconds_, so token expiry can be tested
    // without waiting.
    s.now = [this] { return start_ + std::chrono::seconds(clock_seconds_.load()); };
    set_teya_settings(s);
  }
  // The installed now callback holds this; putting the defaults back keeps later tests from
  // calling into a destroyed fixture.
  ~TeyaTest() override { set_teya_settings(TeyaSettings{}); }

  CannedResponse answer(const RecordedRequest& r) {
    // The server can call this while a test replaces an answer, so both sides take mutex_. Targets
    // are matched whole, and one without an entry gets a 404, which is how an API version is made
    // to look absent.
    std::lock_guard lock(mutex_);
    if (r.target == "/oauth/v2/oauth-token") return token_answer_;
    auto it = api_answers_.find(r.target);
    if (it != api_answers_.end()) return it->second;
    return {404, "Not Found", {}, R"({"error":"no such path"})"};
  }

  void token_answer(CannedResponse r) {
    std::lock_guard lock(mutex_);
    token_answer_ = std::move(r);
  }
  void api_answer(const std::string& target, CannedResponse r) {
    std::lock_guard lock(mutex_);
    api_answers_[target] = std::move(r);
  }

  // The blanks around store_id and merchant_reference and the lower-case currency give the client
  // something to trim and upper-case.
  CreatePaymentRequest create_request() const {
    CreatePaymentRequest r;
    r.base_url = server_.base_url();
    r.store_id = " store-1 ";
    r.terminal_id = "term-7";
    r.amount_minor = 1250;
    r.currency = "gbp";
    r.merchant_reference = " ORD-1 ";
    r.client_id = "client-a";
    r.client_secret = kSecret;
    return r;
  }

  std::size_t token_requests() const { return server_.requests_to("/oauth/").size(); }

  test::SecretOutputGuard guard_;
  std::mutex mutex_;
  CannedResponse token_answer_{
      200, "OK", {}, std::string(R"({"access_token":")") + kIssuedToken + R"(","expires_in":100})"};
  std::map<std::string, CannedResponse> api_answers_{
      {"/poslink/v3/payment-requests", {201, "Created", {}, R"({"payment_request_id":"pr-1","status":"NEW"})"}}};
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::atomic<long> clock_seconds_{0};
  // Declared last, so it is built after the mutex and the answers its callback uses, and destroyed
  // before them.
  testing_support::LoopbackHttpsServer server_;
};

TEST(TeyaBaseUrl, ValidatesSchemeAndTrims) {
  struct Case {
    std::string in;
    std::string out;  // the URL, or the error text
    bool ok;
  } cases[] = {
      {"  https://api.teya.test//  ", "https://api.teya.test", true},
      {"https://api.teya.test/base/", "https://api.teya.test/base", true},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080", true},
      {"http://localhost:9/x", "http://localhost:9/x", true},
      {"http://[::1]:9", "http://[::1]:9", true},
      {"   ", "Teya base_url is required", false},
      {"ftp://api.teya.test", "Teya base_url must be http(s)", false},
      {"HTTPS://api.teya.test", "Teya base_url must be http(s)", false},
      {"http://api.teya.test", "Teya base_url must use https", false},
      {"http://127.0.0.1.example.com/", "Teya base_url must use https", false},
      {"http://127.0.0.1@example.com/", "Teya base_url must use https", false},
  };
  for (const auto& c : cases) {
    auto r = validate_teya_base_url(c.in);
    ASSERT_EQ(r.ok(), c.ok) << c.in;
    EXPECT_EQ(r.ok() ? *r : r.error(), c.out) << c.in;
  }
}

TEST_F(TeyaTest, CreateWithAGivenTokenSendsTheBodyAndNoTokenRequest) {
  auto r = create_request();
  // Without the secret the credentials are incomplete, so the client uses the given token and
  // makes no token request, even though client_id is still set.
  r.client_secret = std::nullopt;
  r.access_token = "  given-access-token ";
  r.base_url = "  " + server_.base_url() + "//";
  auto answer = teya_create_payment(r);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->dump(), R"({"payment_request_id":"pr-1","status":"NEW"})");
  r.currency = "  ";
  r.epos_instance_id = "till-2";
  ASSERT_TRUE(teya_create_payment(r));

  EXPECT_EQ(token_requests(), 0u);
  auto sent = server_.requests_to("/poslink/");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].header("authorization"), "Bearer given-access-token");
  EXPECT_EQ(sent[0].header("content-type"), "application/json");
  EXPECT_EQ(sent[0].header("accept"), "application/json");
  // Compared as text, so the field order counts too. The request set neither tip nor
  // epos_instance_id; 0 and corvella-desktop are what the client fills in.
  EXPECT_EQ(sent[0].body,
            R"({"store_id":"store-1","terminal_id":"term-7","requested_amount":{"amount":1250,"currency":"GBP"},)"
            R"("tip":0,"transaction_type":"SALE","merchant_reference":"ORD-1","payment_method":"CARD",)"
            R"("epos_instance_id":"corvella-desktop"})");
  EXPECT_NE(sent[1].body.find(R"("currency":"GBP")"), std::string::npos);
  EXPECT_NE(sent[1].body.find(R"("epos_instance_id":"till-2")"), std::string::npos);
  // The fixed 4 and the [89ab] group are the version and variant marks of a random UUID. Two
  // create calls must not share a key, or the second sale could be taken for a resend of the
  // first.
  std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(sent[0].header("idempotency-key"), uuid));
  EXPECT_NE(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
}

TEST_F(TeyaTest, RefusesBadInputBeforeAnyRequest) {
  auto r = create_request();
  r.amount_minor = 0;
  EXPECT_EQ(teya_create_payment(r).error(), "Teya amount_minor must be positive");
  r = create_request();
  r.terminal_id = "  ";
  EXPECT_EQ(teya_create_payment(r).error(), "Teya store_id and terminal_id are required");
  r = create_request();
  // A blank client_id counts as missing, so the secret alone does not make usable credentials.
  r.client_id = " ";
  EXPECT_EQ(teya_create_payment(r).error(), "Teya access_token or client credentials are required");
  GetPaymentRequest g{"tok", server_.base_url(), "  ", std::nullopt, std::nullopt};
  EXPECT_EQ(teya_get_payment(g).error(), "payment_request_id is required");
  // The server would have recorded token calls as well, so not even a token was fetched for the
  // refused input.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(TeyaTest, FetchesAClientCredentialsTokenAndReusesItForTheSameCredentialsOnly) {
  auto r = create_request();
  // Complete credentials win over a given token, as the bearer check below shows.
  r.access_token = "ignored-when-credentials-are-present";
  ASSERT_TRUE(teya_create_payment(r));
  ASSERT_TRUE(teya_create_payment(r));
  ASSERT_EQ(token_requests(), 1u);
  auto token_request = server_.requests_to("/oauth/")[0];
  EXPECT_EQ(token_request.method, "POST");
  EXPECT_EQ(token_request.header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(token_request.header("accept"), "application/json");
  EXPECT_EQ(
      token_request.body,
      "grant_type=client_credentials&client_id=client-a&client_secret=s3cr3t-client-secret&scope=payment_requests%"
      "20payment_requests%2Fid%20stores%2Fid%2Fterminals%20poslink%20default_access");
  for (const auto& sent : server_.requests_to("/poslink/"))
    EXPECT_EQ(sent.header("authorization"), std::string("Bearer ") + kIssuedToken);

  // Another secret for the same client id is another identity.
  r.client_secret = "another-secret";
  ASSERT_TRUE(teya_create_payment(r));
  EXPECT_EQ(token_requests(), 2u);
}

TEST_F(TeyaTest, TokenLifetimeRules) {
  // Each row brackets the moment a token stops being used: about 60 s for a 100 s token, 3480 s
  // for 3600 s and 30 s for 30 s. The margin before expiry is thus about 120 s on the long token,
  // 40 s on the middle one and next to nothing on the shortest.
  struct Case {
    int expires_in;
    long still_used_at;
    long refetched_at;
  } cases[] = {{100, 59, 61}, {3600, 3479, 3481}, {30, 29, 31}};
  for (const auto& c : cases) {
    // The cache is emptied and the clock set back so that each row begins with a fetch; a token
    // left from the row before could be reused and upset the counts.
    clear_teya_token_cache();
    clock_seconds_ = 0;
    token_answer({200,
                  "OK",
                  {},
                  std::string(R"({"access_token":")") + kIssuedToken + R"(","expires_in":)" +
                      std::to_string(c.expires_in) + "}"});
    auto before = token_requests();
    ASSERT_TRUE(get_teya_access_token("", server_.base_url(), "client-a", kSecret));
    clock_seconds_ = c.still_used_at;
    ASSERT_TRUE(get_teya_access_token("", server_.base_url(), "client-a", kSecret));
    EXPECT_EQ(token_requests(), before + 1) << c.expires_in;
    clock_seconds_ = c.refetched_at;
    ASSERT_TRUE(get_teya_access_token("", server_.base_url(), "client-a", kSecret));
    EXPECT_EQ(token_requests(), before + 2) << c.expires_in;
  }
}

TEST_F(TeyaTest, AnUnauthorizedAnswerDropsTheCachedToken) {
  // The first call fetches a token, gets the 401 and returns it as an error; the next call fetches
  // again. The clock stays at 0 and the first token lasts 100 s, so expiry cannot explain the
  // second fetch.
  api_answer("/poslink/v3/payment-requests", {401, "Unauthorized", {}, R"({"error":"invalid_token"})"});
  auto r = create_request();
  EXPECT_EQ(teya_create_payment(r).error(), R"(Teya HTTP 401: {"error":"invalid_token"})");
  token_answer({200, "OK", {}, R"({"access_token":"tok-issued-second"})"});
  api_answer("/poslink/v3/payment-requests", {201, "Created", {}, R"({"ok":true})"});
  ASSERT_TRUE(teya_create_payment(r));
  EXPECT_EQ(token_requests(), 2u);
  EXPECT_EQ(server_.requests_to("/poslink/").back().header("authorization"), "Bearer tok-issued-second");
}

TEST_F(TeyaTest, TokenFailuresNeverRepeatTheIdentityHostsAnswer) {
  // The first two answers contain the secret, so an error that quoted the body would carry it into
  // messages. What comes back is the status or a fixed text; a token made of blanks counts as
  // missing.
  struct Case {
    CannedResponse answer;
    std::string text;
  } cases[] = {
      {{400, "Bad Request", {}, std::string(R"({"error":"invalid_client","echo":")") + kSecret + "\"}"},
       "Teya token HTTP 400"},
      {{200, "OK", {}, std::string("<html>") + kSecret + "</html>"},
       "Invalid Teya token JSON: the answer is not a JSON object"},
      {{200, "OK", {}, R"({"access_token":"   ","expires_in":60})"}, "Teya token response missing access_token"},
  };
  for (const auto& c : cases) {
    clear_teya_token_cache();
    token_answer(c.answer);
    auto r = teya_create_payment(create_request());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.text);
  }
}

TEST_F(TeyaTest, GetTriesV1ThenV3WithTheIdAsOnePathSegment) {
  // The id is trimmed to "pr/1 x" and encoded as pr%2F1%20x, since a bare slash would split it
  // into two path segments. With an answer for v3 alone, the v1 request gets a 404 and the client
  // moves on.
  api_answer("/poslink/v3/payment-requests/pr%2F1%20x", {200, "OK", {}, R"({"status":"SUCCESSFUL"})"});
  GetPaymentRequest g{"given-access-token", server_.base_url(), " pr/1 x ", std::nullopt, std::nullopt};
  auto r = teya_get_payment(g);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(), R"({"status":"SUCCESSFUL"})");
  auto sent = server_.requests_to("/poslink/");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].target, "/poslink/v1/payment-requests/pr%2F1%20x");
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].header("accept"), "application/json");

  // Both versions now answer 404, and the error reported is the one from v3, the last tried.
  api_answer("/poslink/v3/payment-requests/pr-2", {404, "Not Found", {}, R"({"error":"v3 says no"})"});
  g.payment_request_id = "pr-2";
  EXPECT_EQ(teya_get_payment(g).error(), R"(Teya HTTP 404: {"error":"v3 says no"})");

  // A 200 from v1 ends the search even when its body is not JSON; going on to v3 would have given
  // a 404 error instead.
  api_answer("/poslink/v1/payment-requests/pr-3", {200, "OK", {}, "not json"});
  g.payment_request_id = "pr-3";
  EXPECT_EQ(teya_get_payment(g).error().rfind("Invalid Teya JSON: ", 0), 0u);
}

TEST_F(TeyaTest, ASlowAnswerIsASendFailure) {
  // The reply is held back 4000 ms against a limit of 300 ms. With a given token and no secret the
  // token step is skipped, so the time-out hits the create request itself.
  api_answer("/poslink/v3/payment-requests", {201, "Created", {}, "{}", std::chrono::milliseconds(4000)});
  TeyaSettings s = teya_settings();
  s.request_timeout = std::chrono::milliseconds(300);
  set_teya_settings(s);
  auto r = create_request();
  r.client_secret = std::nullopt;
  r.access_token = "given-access-token";
  EXPECT_EQ(teya_create_payment(r).error(), "Teya create payment request failed: operation timed out");
}

TEST_F(TeyaTest, AnUntrustedCertificateIsRefused) {
  TeyaSettings s = teya_settings();
  // The system's bundle does not hold the server's self-signed certificate, so the TLS handshake
  // fails. The token step comes first, and since no request arrives, the client secret has not
  // been sent.
  s.ca_bundle = "/etc/ssl/certs/ca-certificates.crt";
  set_teya_settings(s);
  auto r = teya_create_payment(create_request());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Teya token request failed: ", 0), 0u) << r.error();
  EXPECT_EQ(token_requests(), 0u);
}

TEST_F(TeyaTest, CommandsReadTheirArguments) {
  // Empty accessToken and merchantReference are accepted here; the full credentials let the
  // command fetch its own token.
  json args = {{"accessToken", ""},       {"baseUrl", server_.base_url()},
               {"storeId", "s"},          {"terminalId", "t"},
               {"amountMinor", 500},      {"currency", "eur"},
               {"merchantReference", ""}, {"clientId", "client-a"},
               {"clientSecret", kSecret}};
  auto created = test::call_payment_command("teya_create_payment", args);
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ((*created)["payment_request_id"], "pr-1");
  api_answer("/poslink/v1/payment-requests/pr-1", {200, "OK", {}, R"({"status":"PAID"})"});
  auto read = test::call_payment_command(
      "teya_get_payment", {{"accessToken", "x"}, {"baseUrl", server_.base_url()}, {"paymentRequestId", "pr-1"}});
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ((*read)["status"], "PAID");
  auto bad = test::call_payment_command("teya_create_payment", {{"accessToken", "x"}});
  EXPECT_EQ(
      bad.error(),
      "invalid args `baseUrl` for command `teya_create_payment`: command teya_create_payment missing required key "
      "baseUrl");
}

}  // namespace
}  // namespace cvl::teya
