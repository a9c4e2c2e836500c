/*
 * Sends requests with http_send to loopback servers and checks both ends: the Result the caller
 * gets and the requests the server recorded. A server is built from a handler that turns a
 * RecordedRequest into a CannedResponse, so a test shapes the answer there and afterwards reads
 * requests() and connections(). Failures arrive as error texts that are mostly compared word for
 * word, so rewording one in the client breaks tests here. Two tests step outside this pattern: one
 * watches libcurl being loaded in a separate process, the other starts an openssl child as its TLS
 * peer.
 */
#include "common/http_client.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "common/process.hpp"
#include "support/loopback_http_server.hpp"
#include "support/scoped_env.hpp"

// Passed to posix_spawnp so that the openssl child gets this process's environment.
extern char** environ;

namespace cvl {
namespace {

using testing_support::CannedResponse;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;
using namespace std::chrono_literals;

TEST(HttpClient, SendsMethodHeadersAndBodyAndReturnsTheAnswer) {
  LoopbackHttpServer server([](const RecordedRequest&) {
    CannedResponse r;
    r.status = 201;
    r.reason = "Created";
    r.headers = {{"X-Trace", "abc"}};
    // The length is given because the first byte is NUL: built from the bare literal, the string
    // would end there and be empty. The five bytes are NUL, 0xff, a space, "o" and "k", so the
    // test also shows that a body is carried as bytes, not as text.
    r.body = std::string("\x00\xff ok", 5);
    return r;
  });
  HttpRequest req;
  req.method = "POST";
  req.url = server.base_url() + "/api/orders?x=1";
  req.headers = {{"Content-Type", "application/json"}};
  req.body = R"({"id":"a"})";
  req.connect_timeout = 2s;
  req.total_timeout = 5s;
  auto r = http_send(req);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 201);
  EXPECT_EQ(r->body, std::string("\x00\xff ok", 5));
  // Sent as X-Trace and asked for in lower case: the lookup ignores the case of header names.
  EXPECT_EQ(r->header("x-trace").value_or(""), "abc");
  EXPECT_FALSE(r->header("x-missing"));

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/api/orders?x=1");
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
  EXPECT_EQ(seen[0].body, R"({"id":"a"})");
  EXPECT_FALSE(seen[0].has_header("authorization"));
}

// Polls go one after another to one host, so the next request rides the
// connection the last one left open; nothing of the last request (method,
// headers, credentials, body) goes along with it.
TEST(HttpClient, TheNextRequestReusesTheOpenConnectionAndNothingElse) {
  LoopbackHttpServer server([](const RecordedRequest& req) {
    CannedResponse r;
    r.body = req.method + " " + req.target;
    r.reuse = CannedResponse::Reuse::keep_open;
    return r;
  });
  HttpRequest post;
  post.method = "PUT";
  post.url = server.base_url() + "/api/orders/7";
  post.headers = {{"X-Tenant-Id", "demo"}};
  post.body = R"({"status":"ready"})";
  post.basic_auth = BasicCredentials{"till", "secret"};
  // The method is left unset; the check for "GET" below therefore covers the default too.
  HttpRequest get;
  get.url = server.base_url() + "/api/tables";
  // The PUT goes first because it carries all that could leak into a later request: a method, a
  // header, credentials and a body. The same GET then follows twice.
  for (const auto* req : {&post, &get, &get}) {
    auto r = http_send(*req);
    ASSERT_TRUE(r) << r.error();
    // Cutting base_url() off the URL leaves the target, so the first answer must read "PUT
    // /api/orders/7".
    EXPECT_EQ(r->body, req->method + " " + req->url.substr(server.base_url().size()));
  }
  EXPECT_EQ(server.connections(), 1);
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].body, R"({"status":"ready"})");
  EXPECT_TRUE(seen[0].has_header("authorization"));
  // Starts at 1 because entry 0 is the PUT, which rightly has the credentials and the header.
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].method, "GET");
    EXPECT_EQ(seen[i].body, "");
    EXPECT_FALSE(seen[i].has_header("authorization"));
    EXPECT_FALSE(seen[i].has_header("x-tenant-id"));
  }
}

// A server may end an idle connection that looked reusable (its idle
// time-out): the next request connects again and still gets its answer.
TEST(HttpClient, AConnectionTheServerEndedIsNotReused) {
  LoopbackHttpServer server([](const RecordedRequest& req) {
    CannedResponse r;
    // The answer repeats the body, so a request that went out on a new connection without its body
    // would show up as "got nothing".
    r.body = req.body.empty() ? "got nothing" : "got " + req.body;
    r.reuse = CannedResponse::Reuse::drop;
    return r;
  });
  for (const char* body : {"one", "two", "three"}) {
    HttpRequest req;
    req.method = "POST";
    req.url = server.base_url() + "/api/outbox";
    req.body = body;
    req.total_timeout = 5s;
    auto r = http_send(req);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->body, std::string("got ") + body);
    // The server's end of the connection is closed before the next request.
    std::this_thread::sleep_for(20ms);
  }
  // Three of each: every request needed its own connection, and none reached the server twice.
  EXPECT_EQ(server.connections(), 3);
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST(HttpClient, ConnectionFailuresAndTimeOutsHaveOurOwnTexts) {
  int port = LoopbackHttpServer::refused_port();
  HttpRequest refused;
  refused.url = "http://127.0.0.1:" + std::to_string(port) + "/";
  refused.total_timeout = 2s;
  auto r = http_send(refused);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "tcp connect error: connection refused");

  LoopbackHttpServer slow([](const RecordedRequest&) {
    CannedResponse c;
    c.delay = 5s;
    return c;
  });
  HttpRequest req;
  req.url = slow.base_url() + "/slow";
  req.total_timeout = 200ms;
  auto started = std::chrono::steady_clock::now();
  auto t = http_send(req);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error(), "operation timed out");
  // The bound lies between the 200 ms limit and the server's 5 s delay: a slow machine still
  // passes, but a client that waited for the answer does not.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(HttpClient, SpeaksOnlyHttpAndHttpsAlsoOnRedirects) {
  // The upper-case FILE shows that the scheme is judged without regard to case.
  for (const char* url : {"file:///etc/passwd", "FILE:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/",
                          "dict://127.0.0.1/"}) {
    HttpRequest req;
    req.url = url;
    auto r = http_send(req);
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error(), "unsupported URL scheme: only http and https are allowed") << url;
  }
  LoopbackHttpServer redirecting([](const RecordedRequest&) {
    CannedResponse c;
    c.status = 302;
    c.reason = "Found";
    // The first URL is plain http and passes the check, so the refusal has to come from the
    // Location target. It carries the same text as a direct request for such a URL.
    c.headers = {{"Location", "file:///etc/passwd"}};
    return c;
  });
  HttpRequest req;
  req.url = redirecting.base_url() + "/";
  auto r = http_send(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "unsupported URL scheme: only http and https are allowed");
  EXPECT_TRUE(is_http_url("HTTPS://x"));
  EXPECT_TRUE(is_http_url("http://x"));
  EXPECT_FALSE(is_http_url("file:///x"));
  // A leading space is not skipped: the scheme must start at the first character.
  EXPECT_FALSE(is_http_url(" http://x"));
}

TEST(HttpClient, BasicCredentialsGoOnlyToTheFirstOrigin) {
  // A second loopback address gives this server a different host, and so a different origin from
  // the site below.
  LoopbackHttpServer other([](const RecordedRequest&) { return CannedResponse{}; }, "127.0.0.2");
  const std::string elsewhere = other.base_url() + "/stolen";
  // The handler holds `elsewhere` by reference, so that string has to be declared before the
  // server. Locals are destroyed in reverse order, which ends the server first.
  LoopbackHttpServer site([&](const RecordedRequest& r) {
    CannedResponse c;
    if (r.target == "/same") {
      c.status = 301;
      c.reason = "Moved Permanently";
      c.headers = {{"Location", "/final"}};
    } else if (r.target == "/away") {
      c.status = 302;
      c.reason = "Found";
      c.headers = {{"Location", elsewhere}};
    }
    // Other targets, such as /final and /empty, get the default answer, whose status is 200.
    return c;
  });

  HttpRequest req;
  req.basic_auth = BasicCredentials{"user", "pass"};
  req.url = site.base_url() + "/same";
  auto r = http_send(req);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 200);
  auto seen = site.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].target, "/final");
  // The value is the Base64 form of "user:pass". The redirect to /final stays on the same origin,
  // so the second request carries it as well.
  EXPECT_EQ(seen[0].header("authorization"), "Basic dXNlcjpwYXNz");
  EXPECT_EQ(seen[1].header("authorization"), "Basic dXNlcjpwYXNz");

  req.url = site.base_url() + "/away";
  auto away = http_send(req);
  ASSERT_TRUE(away) << away.error();
  // The redirect to another origin is not followed: the caller gets the 302 itself, and the other
  // server sees no request at all, with or without credentials.
  EXPECT_EQ(away->status, 302);
  EXPECT_TRUE(other.requests().empty());

  // Empty credentials still send the header (the colon alone).
  req.basic_auth = BasicCredentials{"", ""};
  req.url = site.base_url() + "/empty";
  ASSERT_TRUE(http_send(req));
  // Credentials that are set but empty differ from credentials never set, which send no header, as
  // the first test shows. back() picks this request, since the site still holds the earlier ones.
  EXPECT_EQ(site.requests().back().header("authorization"), "Basic Og==");
}

// libcurl is opened when first needed, not linked: a program that speaks no
// HTTP never maps it (nor the TLS, LDAP and SSH libraries it brings). The
// check runs in a fresh process, before anything there has used the client.
TEST(HttpClient, LibcurlIsLoadedOnlyWhenFirstNeeded) {
  // This style runs the test program anew for the child. The "fast" style only forks, and the
  // child would inherit a libcurl that an earlier test had already loaded.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // RTLD_NOLOAD asks whether the library is mapped without mapping it, so the probes do not
  // disturb the result. The url_origin call must stay between them, as it is the first use that
  // loads libcurl. Exit code 0 needs all three: absent before, present after, and a parsed origin
  // with its host in lower case.
  EXPECT_EXIT(
      {
        const bool before = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD) != nullptr;
        const auto origin = url_origin("https://Example.test:8443/orders");
        const bool after = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD) != nullptr;
        const bool parsed = origin && origin->host == "example.test" && origin->port == "8443";
        std::exit(!before && after && parsed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(HttpClient, ReasonPhrases) {
  EXPECT_EQ(http_status_text(404), "404 Not Found");
  EXPECT_EQ(http_status_text(500), "500 Internal Server Error");
  EXPECT_EQ(http_status_text(202), "202 Accepted");
  // A code without a known phrase still gives a text, with the number kept in front.
  EXPECT_EQ(http_status_text(299), "299 <unknown status code>");
}

// A real TLS peer on loopback: `openssl s_server` with a certificate made for
// the test. Unverifiable peers are refused; the test's own CA is accepted.
TEST(HttpClient, VerifiesTlsPeers) {
  if (!program_on_path("openssl")) GTEST_SKIP() << "openssl not installed";
  // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over the X
  // characters.
  char tmpl[] = "/tmp/cvl-tls-XXXXXX";
  std::filesystem::path dir = ::mkdtemp(tmpl);
  auto cert = (dir / "cert.pem").string();
  auto key = (dir / "key.pem").string();
  // The certificate is self-signed, so the same file serves as the server's certificate and as the
  // CA bundle that accepts it. The subjectAltName carries the IP address because the URL names the
  // host as 127.0.0.1.
  auto made = run_process({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                           "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
  ASSERT_TRUE(made && made->exit_code == 0);
  int port = LoopbackHttpServer::refused_port();
  std::string accept = "127.0.0.1:" + std::to_string(port);
  std::vector<std::string> args = {"openssl", "s_server", "-quiet", "-accept", accept,
                                   "-cert",   cert,       "-key",   key,       "-www"};
  // posix_spawnp wants writable pointers ended by a null. They point into the strings of `args`,
  // which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawnp(&pid, "openssl", nullptr, nullptr, argv.data(), environ), 0);

  HttpRequest req;
  req.url = "https://" + accept + "/";
  req.total_timeout = 3s;
  req.ca_bundle = cert;
  Result<HttpResponse> trusted = error("not tried");
  // The child needs a moment before it listens. Only a refused connection is tried again, up to
  // 100 times with 30 ms between, about 3 s of waiting; success or another error ends the loop at
  // once.
  for (int i = 0; i < 100; ++i) {
    trusted = http_send(req);
    if (trusted || trusted.error().find("connection refused") == std::string::npos) break;
    std::this_thread::sleep_for(30ms);
  }
  req.ca_bundle.clear();  // the system store does not know the test CA
  // Sent while the child still runs: after the kill this would fail to connect and say nothing
  // about the certificate.
  auto untrusted = http_send(req);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  std::filesystem::remove_all(dir);

  // Checked only after the child is reaped and the directory removed, because a failing ASSERT
  // leaves the function and would skip that clean-up.
  ASSERT_TRUE(trusted) << trusted.error();
  EXPECT_EQ(trusted->status, 200);
  ASSERT_FALSE(untrusted);
  // rfind from position 0 tests for a prefix. The rest of the text is left open and printed on
  // failure.
  EXPECT_EQ(untrusted.error().rfind("tls error: ", 0), 0u) << untrusted.error();
}

TEST(HttpClient, BodySinkStreamsSuccessfulAnswersAndCanAbort) {
  LoopbackHttpServer server([](const RecordedRequest& req) {
    CannedResponse r;
    if (req.target == "/missing") {
      r.status = 404;
      r.reason = "Not Found";
      r.body = "no such file";
    } else {
      r.body = std::string(100'000, 'x');
    }
    return r;
  });
  HttpRequest req;
  req.url = server.base_url() + "/file";
  req.total_timeout = 5s;
  std::string streamed;
  std::int64_t announced = 0;
  // The body may come in several pieces, so they are appended. `length` is the size of the whole
  // body, not of the piece: 100,000 here.
  req.body_sink = [&](std::string_view piece, std::int64_t length) {
    streamed.append(piece);
    announced = length;
    return true;
  };
  auto r = http_send(req);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(streamed.size(), 100'000u);
  EXPECT_EQ(announced, 100'000);
  EXPECT_TRUE(r->body.empty());

  // An error answer is not streamed: its body stays with the response.
  streamed.clear();
  req.url = server.base_url() + "/missing";
  r = http_send(req);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "no such file");
  EXPECT_TRUE(streamed.empty());

  req.url = server.base_url() + "/file";
  // Returning false from the sink ends the transfer, and the call then fails although the server
  // answered with 200.
  req.body_sink = [](std::string_view, std::int64_t) { return false; };
  r = http_send(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "transfer aborted");
}

// A bad value is the default, never a limit of nothing.
TEST(HttpClient, ByteLimitSettingTakesOnlyAWholeNumberAboveZero) {
  // nullopt stands for an unset variable and "" for one set to nothing; both give the default of
  // 77. "12x" and "1e6" must not be read as 12 and 1: the whole text has to be a number.
  const std::vector<std::pair<std::optional<std::string>, std::uint64_t>> cases = {
      {std::nullopt, 77}, {"", 77}, {"4096", 4096}, {"0", 77}, {"-1", 77}, {"12x", 77}, {" 12", 77}, {"1e6", 77},
  };
  for (const auto& [value, expected] : cases) {
    testing_support::ScopedEnv env;
    if (value)
      env.set("CVL_TEST_BYTE_LIMIT", *value);
    else
      env.unset("CVL_TEST_BYTE_LIMIT");
    EXPECT_EQ(byte_limit_setting("CVL_TEST_BYTE_LIMIT", 77), expected) << value.value_or("unset");
  }
}

}  // namespace
}  // namespace cvl
