#include "shell/http_facility.hpp"

#include <gtest/gtest.h>

#include <future>

#include "common/runtime.hpp"
#include "common/service_hosts.hpp"
#include "common/text.hpp"
#include "support/loopback_http_server.hpp"
#include "support/loopback_listener.hpp"

namespace cvl {
namespace {

using testing_support::CannedResponse;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;

TEST(HttpScope, AdmitsOnlyTheFivePatterns) {
  const auto scope = default_http_scope();
  const std::string cloud = cloud_host();
  struct Case {
    std::string url;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {"https://" + cloud + "/", true},
      {"https://" + cloud + "/api/menu?tenantId=1", true},
      {"https://" + cloud + ":443/x", true},
      {"HTTPS://" + ascii_upper(cloud) + "/x", true},
      {"http://localhost:1420/", true},
      {"http://localhost:5000/api", true},
      {"http://127.0.0.1:1420/a", true},
      {"http://127.0.0.1:5000/a#frag", true},
      {"http://" + cloud + "/", false},        // not under https
      {"https://" + cloud + ":8443/", false},  // another port
      {"https://" + cloud + ".evil.com/", false},
      {"https://evil.com/" + cloud + "/", false},
      {"https://x." + cloud + "/", false},
      {"https://localhost:5000/", false},
      {"http://localhost/", false},
      {"http://localhost:50000/", false},
      {"http://localhost:500/", false},
      {"http://localhost:5000@evil.com/", false},
      {"http://user@localhost:5000/", false},
      {"http://127.0.0.2:5000/", false},
      {"http://[::1]:5000/", false},
      {"http://localhost.:5000/", false},
      {"ftp://localhost:5000/", false},
      {"file:///etc/passwd", false},
      {"localhost:5000/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(http_url_in_scope(c.url, scope), c.admitted) << c.url;
}

class HttpFetch : public ::testing::Test {
 protected:
  HttpFetch()
      : server_([this](const RecordedRequest& r) { return answer(r); }),
        scope_({{"http", "127.0.0.1", std::to_string(server_.port())}}),
        runtime_(1, 2, 1),
        facilities_(runtime_, nullptr) {
    register_http_facility(facilities_, scope_);
  }

  // Through the facility, as the page calls it.
  Result<json> fetch(const json& request) {
    std::promise<Result<json>> answer;
    facilities_.invoke({"http.fetch", request, "main", [&](Result<json> r) { answer.set_value(std::move(r)); }});
    return answer.get_future().get();
  }

  CannedResponse answer(const RecordedRequest& r) {
    if (r.target == "/redirect") return {302, "Found", {{"Location", "http://127.0.0.1:9/elsewhere"}}, ""};
    if (r.target == "/slow") return {200, "OK", {}, "late", std::chrono::milliseconds(2500)};
    return {201, "Created", {{"X-Echo", r.method}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}}, "body:" + r.body};
  }

  std::string url(const std::string& path) const { return server_.base_url() + path; }

  LoopbackHttpServer server_;
  std::vector<HttpScopePattern> scope_;
  Runtime runtime_;
  FacilityRegistry facilities_;
};

TEST_F(HttpFetch, SendsTheRequestAndAnswersTheBodyAsText) {
  auto answer = fetch({{"method", "post"},
                       {"url", url("/orders")},
                       {"headers", {{"X-Tenant-Id", "t1"}}},
                       {"body", {{"total", 12.5}}},
                       {"responseType", "text"},
                       {"timeoutSeconds", 5}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["status"], 201);
  EXPECT_EQ((*answer)["statusText"], "Created");
  EXPECT_EQ((*answer)["data"], "body:{\"total\":12.5}");
  EXPECT_EQ((*answer)["headers"]["x-echo"], "POST");
  EXPECT_EQ((*answer)["headers"]["set-cookie"], "a=1, b=2");
  auto seen = server_.requests().back();
  EXPECT_EQ(seen.header("x-tenant-id"), "t1");
  EXPECT_EQ(seen.header("content-type"), "application/json");

  // No body: none sent, and no JSON content type made up.
  auto get = fetch({{"method", "GET"}, {"url", url("/menu")}, {"headers", json::object()}});
  ASSERT_TRUE(get) << get.error();
  EXPECT_EQ((*get)["data"], "body:");
  EXPECT_FALSE(server_.requests().back().has_header("content-type"));
}

TEST_F(HttpFetch, SendsATextBodyTypedAsAFormAsItIs) {
  auto form = fetch({{"method", "POST"},
                     {"url", url("/token")},
                     {"headers", {{"Content-Type", "application/x-www-form-urlencoded"}}},
                     {"body", "grant_type=password&username=station"}});
  ASSERT_TRUE(form) << form.error();
  EXPECT_EQ((*form)["data"], "body:grant_type=password&username=station");
  EXPECT_EQ(server_.requests().back().header("content-type"), "application/x-www-form-urlencoded");

  // Text without a type, or typed as JSON, is still a JSON value.
  auto text = fetch({{"method", "POST"}, {"url", url("/note")}, {"body", "a=1"}});
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ((*text)["data"], "body:\"a=1\"");
  auto typed = fetch({{"method", "POST"},
                      {"url", url("/note")},
                      {"headers", {{"Content-Type", "application/json; charset=utf-8"}}},
                      {"body", "a=1"}});
  ASSERT_TRUE(typed) << typed.error();
  EXPECT_EQ((*typed)["data"], "body:\"a=1\"");
}

TEST_F(HttpFetch, RedirectsAreAnsweredNotFollowed) {
  auto answer = fetch({{"url", url("/redirect")}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["status"], 302);
  EXPECT_EQ((*answer)["headers"]["location"], "http://127.0.0.1:9/elsewhere");
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(HttpFetch, RefusesWhatItMustNotSend) {
  struct Case {
    json request;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{{"url", "http://127.0.0.1:1/"}}, "HTTP request refused: `http://127.0.0.1:1/` is outside the allowed scope"},
      {{{"url", url("/")}, {"method", "GET /x HTTP/1.1\r\nHost: a"}},
       "HTTP request refused: invalid method `GET /X HTTP/1.1\r\nHOST: A`"},
      {{{"url", url("/")}, {"headers", {{"X-A", "1\r\nX-Injected: 2"}}}}, "HTTP request refused: invalid header `X-A`"},
      {{{"url", url("/")}, {"headers", {{"Bad Name", "1"}}}}, "HTTP request refused: invalid header `Bad Name`"},
      {{{"url", url("/")}, {"responseType", "binary"}}, "HTTP request refused: only text answers are supported"},
      {{{"url", 5}}, "invalid HTTP request: invalid type: integer `5`, expected a string"},
      {{{"method", "GET"}}, "invalid HTTP request: missing field `url`"},
      {{{"url", url("/")}, {"timeoutSeconds", 1.5}},
       "invalid HTTP request: invalid type: floating point `1.5`, expected u32"},
  };
  for (const auto& c : cases) {
    auto answer = fetch(c.request);
    ASSERT_FALSE(answer) << c.request.dump();
    EXPECT_EQ(answer.error(), c.error);
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HttpFetch, TimeOutInWholeSeconds) {
  auto answer = fetch({{"url", url("/slow")}, {"timeoutSeconds", 1}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "operation timed out");
}

// Answers around the limit (1 MiB here): "/answer?bytes=N", with "&chunked"
// in chunks and no length, with "&status=S" that status.
struct LimitCase {
  const char* name;
  std::string method;
  std::string query;
  std::size_t bytes;
  bool arrives;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t kLimit = 1 << 20;

class HttpAnswerLimit : public ::testing::TestWithParam<LimitCase> {
 protected:
  HttpAnswerLimit()
      : server_([](const RecordedRequest& r) {
          CannedResponse answer;
          const auto bytes = r.target.find("bytes=");
          answer.body = body(bytes == std::string::npos ? 0 : std::stoul(r.target.substr(bytes + 6)));
          answer.chunked = r.target.find("chunked") != std::string::npos;
          if (const auto status = r.target.find("status="); status != std::string::npos) {
            answer.status = std::stoi(r.target.substr(status + 7));
            answer.reason = "Bad Gateway";
          }
          return answer;
        }),
        runtime_(1, 2, 1),
        facilities_(runtime_, nullptr) {
    register_http_facility(facilities_, {{"http", "127.0.0.1", std::to_string(server_.port())}}, nullptr, kLimit);
  }

  // A list of orders of exactly `bytes` bytes, as a cloud sends one.
  static std::string body(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += R"({"id":"ord-1","total":12.5},)";
    text.resize(bytes);
    return text;
  }

  Result<json> fetch(const std::string& method, const std::string& target) {
    std::promise<Result<json>> answer;
    facilities_.invoke({"http.fetch",
                        {{"method", method}, {"url", server_.base_url() + target}, {"timeoutSeconds", 10}},
                        "main",
                        [&](Result<json> r) { answer.set_value(std::move(r)); }});
    return answer.get_future().get();
  }

  LoopbackHttpServer server_;
  Runtime runtime_;
  FacilityRegistry facilities_;
};

TEST_P(HttpAnswerLimit, AnAnswerOverTheLimitIsRefusedOneWithinItArrivesWhole) {
  const LimitCase& c = GetParam();
  auto answer = fetch(c.method, "/answer?bytes=" + std::to_string(c.bytes) + c.query);
  if (c.arrives) {
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["data"], c.method == "HEAD" ? std::string() : body(c.bytes));
    return;
  }
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "HTTP answer refused: the answer is larger than the limit of 1 MiB (1048576 bytes)");
  // The refused transfer leaves nothing behind for the next request.
  auto next = fetch("GET", "/answer?bytes=10");
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ((*next)["data"], body(10));
}

INSTANTIATE_TEST_SUITE_P(Answers, HttpAnswerLimit,
                         ::testing::Values(LimitCase{"AnnouncedJustOver", "GET", "", kLimit + 1, false},
                                           LimitCase{"AnnouncedAtTheLimit", "GET", "", kLimit, true},
                                           LimitCase{"ChunkedJustOver", "GET", "&chunked", kLimit + 1, false},
                                           LimitCase{"ChunkedAtTheLimit", "GET", "&chunked", kLimit, true},
                                           // A proxy's error page counts as much as a list.
                                           LimitCase{"ErrorPageJustOver", "POST", "&status=502", kLimit + 1, false},
                                           // A HEAD answer names a length it does not send.
                                           LimitCase{"HeadNamingMore", "HEAD", "", 4 * kLimit, true}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(HttpAnswerLimitText, NamesTheLimitAndDefaultsTo32MiB) {
  EXPECT_EQ(http_answer_max_bytes(), 32u << 20);
  LoopbackHttpServer server([](const RecordedRequest&) {
    return CannedResponse{200, "OK", {}, std::string(1001, 'a')};
  });
  auto answer =
      http_fetch({{"url", server.base_url() + "/"}}, {{"http", "127.0.0.1", std::to_string(server.port())}}, 1000);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "HTTP answer refused: the answer is larger than the limit of 1000 bytes");
}

// The page's requests to a cloud that accepts and never answers fill their
// own threads: a printer's or a device's blocking work still runs at once.
TEST(HttpFetchPool, HangingRequestsNeverHoldBlockingWork) {
  Runtime runtime(1, 1, 1, 1, 1, 2);
  testing_support::LoopbackListener silent;
  ASSERT_TRUE(silent.listening());
  FacilityRegistry facilities(runtime, nullptr);
  register_http_facility(facilities, {{"http", "127.0.0.1", std::to_string(silent.port())}});
  facilities.add_blocking("test.print", [](const FacilityCall&) -> Result<json> { return json("printed"); });

  std::vector<std::shared_ptr<std::promise<Result<json>>>> fetches;
  std::vector<std::future<Result<json>>> answers;
  // More requests than the pool has threads: some wait for one.
  for (int i = 0; i < 4; ++i) {
    auto answer = std::make_shared<std::promise<Result<json>>>();
    answers.push_back(answer->get_future());
    facilities.invoke(
        {"http.fetch",
         {{"url", "http://127.0.0.1:" + std::to_string(silent.port()) + "/api/orders"}, {"timeoutSeconds", 30}},
         "main",
         [answer](Result<json> r) { answer->set_value(std::move(r)); }});
  }
  std::promise<Result<json>> printed;
  facilities.invoke({"test.print", json::object(), "main", [&](Result<json> r) { printed.set_value(std::move(r)); }});
  auto print = printed.get_future();
  ASSERT_EQ(print.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(*print.get(), "printed");
  for (auto& a : answers) EXPECT_EQ(a.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // The listener goes first; the requests then fail and the runtime can join.
}

}  // namespace
}  // namespace cvl
