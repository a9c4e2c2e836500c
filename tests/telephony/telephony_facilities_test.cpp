/*
 * Drives the telephony facilities as a page would, by name and JSON arguments through a
 * FacilityRegistry, and checks the answers and the events sent back. call() blocks until a
 * facility answers, while RecordingEvents keeps what is emitted from other threads. The AMI tests
 * talk to FakeAmiServer and need the phone system saved first, since ami.connect accepts no other
 * address. The SIP tests use a SIPp caller or deliberately bad requests.
 */
#include "shell/telephony_facilities.hpp"

#include <gtest/gtest.h>

#include <condition_variable>

#include "common/runtime.hpp"
#include "shell/host_events.hpp"
#include "shell/http_facility.hpp"
#include "telephony_support.hpp"

namespace cvl {
namespace {

using namespace std::chrono_literals;

// Stores each event as a JSON object with window, event and payload. Facilities may emit from
// their own threads, so mutex_ guards the list and changed_ wakes a waiting test.
class RecordingEvents : public HostEvents {
 public:
  void emit_to(std::string_view label, std::string_view event, const json& payload) override {
    std::lock_guard lock(mutex_);
    seen_.push_back(json{{"window", label}, {"event", event}, {"payload", payload}});
    changed_.notify_all();
  }
  // Broadcasts are stored under the window "*", which sets them apart from events sent to one
  // window.
  void emit_all(std::string_view event, const json& payload) override { emit_to("*", event, payload); }

  // Returns copies in order of arrival, so the caller can look at them without the lock while more
  // events come in.
  std::vector<json> of(std::string_view event) {
    std::lock_guard lock(mutex_);
    std::vector<json> out;
    for (const auto& e : seen_)
      if (e["event"] == event) out.push_back(e);
    return out;
  }
  bool wait_for(std::string_view event, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    // The whole list is searched, so an event that arrived before the wait began counts too. A
    // second wait for the same name returns at once.
    return changed_.wait_for(lock, limit, [&] {
      return std::any_of(seen_.begin(), seen_.end(), [&](const json& e) { return e["event"] == event; });
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<json> seen_;
};

class TelephonyFacilities : public ::testing::Test {
 protected:
  TelephonyFacilities() : runtime_(1, 4, 1), registry_(runtime_, &events_) {
    register_telephony_facilities(registry_, phone_system_);
  }

  // Blocks until the facility answers, which also keeps the promise alive for the callback that
  // refers to it. `window` is the page the call comes from and decides who owns what it starts.
  Result<json> call(const std::string& name, const json& args = json::object(), const std::string& window = "main") {
    std::promise<Result<json>> answer;
    registry_.invoke({name, args, window, [&](Result<json> r) { answer.set_value(std::move(r)); }});
    return answer.get_future().get();
  }

  static std::string error_of(const Result<json>& r) { return r ? "(no error: " + r->dump() + ")" : r.error(); }

  // Declared first so that it is destroyed last: registry_ holds a pointer to it.
  RecordingEvents events_;
  std::shared_ptr<PhoneSystemServer> phone_system_ = std::make_shared<PhoneSystemServer>();
  Runtime runtime_;
  FacilityRegistry registry_;
};

// ---- AMI -----------------------------------------------------------------------

// A manager interface on 127.0.0.1: banner, a login answered, one ringing
// channel reported, then Logoff answered and the socket closed.
class FakeAmiServer {
 public:
  FakeAmiServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 1);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // shutdown() wakes a thread still blocked in accept(). If a connection was taken, the join waits
  // until serve() has ended, so the client must have logged off or closed by then. The descriptor
  // is closed last, when the thread no longer uses it.
  ~FakeAmiServer() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  std::string received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  // Reads up to the blank line that ends an action.
  bool read_action(int c) {
    char buffer[1024];
    // Looks at the stored text before receiving, because one recv() may have brought more than one
    // action. The lock is released before recv(), so received() never waits for the network.
    while (true) {
      {
        std::lock_guard lock(mutex_);
        if (received_.size() > consumed_ && received_.find("\r\n\r\n", consumed_) != std::string::npos) {
          // Nothing is erased, so received() can return the whole session; consumed_ marks where
          // the next action starts. A 62-byte login has its blank line at 58, which moves the mark
          // to 62. A search from 0 would find the login again and take it for the logoff.
          consumed_ = received_.find("\r\n\r\n", consumed_) + 4;
          return true;
        }
      }
      const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      std::lock_guard lock(mutex_);
      received_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  void send_text(int c, const std::string& text) { ::send(c, text.data(), text.size(), MSG_NOSIGNAL); }

  void serve() {
    // One connection is served per object; a test that needs a second session needs a second
    // server.
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    send_text(c, "Asterisk Call Manager/5.0.1\r\n");
    if (read_action(c)) {
      send_text(c, "Response: Success\r\nMessage: Authentication accepted\r\n\r\n");
      send_text(c,
                "Event: Newstate\r\nChannelState: 4\r\nChannelStateDesc: Ring\r\nCallerIDNum: 07700900123\r\n"
                "Uniqueid: 1700000000.1\r\n\r\n");
    }
    // Closing after the goodbye is what lets the client notice the end of the session. If the
    // client closed early, this read fails and no goodbye is sent.
    if (read_action(c)) send_text(c, "Response: Goodbye\r\nMessage: Thanks for all the fish.\r\n\r\n");
    ::close(c);
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::string received_;
  std::size_t consumed_ = 0;
  std::thread thread_;
};

TEST_F(TelephonyFacilities, TheAmiSocketReachesOnlyTheSavedPhoneSystem) {
  FakeAmiServer ami;
  const json at = {{"host", "127.0.0.1"}, {"port", ami.port()}};
  EXPECT_EQ(error_of(call("ami.connect", at)), "AMI connect refused: no phone system is saved");

  // A host with a path, a host with a line break and port 0: each is refused when it is saved,
  // before any connection is tried.
  for (const json& bad : {json{{"host", "pbx/admin"}, {"port", 5038}}, json{{"host", "pbx\r\n"}, {"port", 5038}},
                          json{{"host", "pbx"}, {"port", 0}}})
    EXPECT_FALSE(call("telephony.setPhoneSystem", bad)) << bad.dump();
  ASSERT_TRUE(call("telephony.setPhoneSystem", at));

  // The neighbouring port, except that 65535 goes to 1, as 65536 is no port.
  const std::uint16_t other = ami.port() == 65535 ? 1 : ami.port() + 1;
  struct Case {
    json args;
    std::string refusal;
  };
  // Each case differs from the saved address in one part. `localhost` is refused although it
  // usually means the same machine: the host is compared as written, not by what it resolves to.
  const std::vector<Case> refused = {
      {{{"host", "127.0.0.1"}, {"port", other}},
       "AMI connect refused: `127.0.0.1:" + std::to_string(other) + "` is not the saved phone system"},
      {{{"host", "localhost"}, {"port", ami.port()}},
       "AMI connect refused: `localhost:" + std::to_string(ami.port()) + "` is not the saved phone system"},
      {{{"host", "127.0.0.2"}, {"port", ami.port()}},
       "AMI connect refused: `127.0.0.2:" + std::to_string(ami.port()) + "` is not the saved phone system"},
  };
  for (const auto& c : refused) EXPECT_EQ(error_of(call("ami.connect", c.args)), c.refusal);
  auto opened = call("ami.connect", at);
  ASSERT_TRUE(opened) << opened.error();
  // The answer of ami.connect holds the socketId, so it can be passed on unchanged as the
  // arguments of ami.close.
  EXPECT_TRUE(call("ami.close", *opened));

  // Cleared again: nothing is open.
  ASSERT_TRUE(call("telephony.setPhoneSystem", json::object()));
  EXPECT_EQ(error_of(call("ami.connect", at)), "AMI connect refused: no phone system is saved");
}

TEST_F(TelephonyFacilities, AnAmiSessionLogsInHearsTheRingingChannelAndSeesTheClose) {
  FakeAmiServer ami;
  ASSERT_TRUE(call("telephony.setPhoneSystem", {{"host", "127.0.0.1"}, {"port", ami.port()}}));
  auto opened = call("ami.connect", {{"host", "127.0.0.1"}, {"port", ami.port()}});
  ASSERT_TRUE(opened) << opened.error();
  const json socket = {{"socketId", (*opened)["socketId"]}};

  // Everything the server says until `marker` arrives.
  auto read_until = [&](const std::string& marker) {
    std::string text;
    // At most 20 reads of 500 ms, so a missing marker ends the wait after about 10 s and the
    // checks print what did arrive.
    for (int i = 0; i < 20 && text.find(marker) == std::string::npos; ++i) {
      json args = socket;
      args["timeoutMs"] = 500;
      auto r = call("ami.read", args);
      // The error is put in brackets behind the text, so a caller can wait for an error as for any
      // other marker. The last part of the session does this with the closed socket.
      if (!r) return text + "[" + r.error() + "]";
      text += r->get<std::string>();
    }
    return text;
  };
  EXPECT_NE(read_until("\r\n").find("Asterisk Call Manager"), std::string::npos);

  json injected = socket;
  // The lone LF after `admin` would start a second action line inside the user name.
  injected["data"] = "Action: Login\r\nUsername: admin\nAction: Originate\r\nSecret: x\r\n\r\n";
  EXPECT_EQ(error_of(call("ami.write", injected)), "AMI write refused: control characters in a line");

  json login = socket;
  login["data"] = "Action: Login\r\nUsername: admin\r\nSecret: amp111\r\nEvents: on\r\n\r\n";
  ASSERT_TRUE(call("ami.write", login));
  const std::string answer = read_until("Uniqueid");
  EXPECT_NE(answer.find("Response: Success"), std::string::npos) << answer;
  EXPECT_NE(answer.find("CallerIDNum: 07700900123"), std::string::npos) << answer;
  // Equality of the whole text also proves that no byte of the refused write reached the server.
  EXPECT_EQ(ami.received(), login["data"].get<std::string>());

  json quiet = socket;
  quiet["timeoutMs"] = 50;
  // A read that times out is a success with an empty text, not an error, so a page can poll. The
  // server says nothing more until the logoff.
  EXPECT_EQ(call("ami.read", quiet).value(), "");

  json logoff = socket;
  logoff["data"] = "Action: Logoff\r\n\r\n";
  ASSERT_TRUE(call("ami.write", logoff));
  // Waits for the close and not for the goodbye, so the text holds both, which shows that data
  // sent before the close is not lost.
  const std::string bye = read_until("[AMI socket closed]");
  EXPECT_NE(bye.find("Response: Goodbye"), std::string::npos) << bye;
  EXPECT_NE(bye.find("[AMI socket closed]"), std::string::npos) << bye;
  // Closing still succeeds after the server has hung up. Until then the id stays known; afterwards
  // it is reported as not found.
  EXPECT_TRUE(call("ami.close", socket));
  EXPECT_EQ(error_of(call("ami.read", quiet)), "AMI socket `" + socket["socketId"].get<std::string>() + "` not found");
}

// A reloaded page starts its agents and sockets again: those of the document
// before go, those of another window stay.
TEST_F(TelephonyFacilities, WhatADocumentStartedGoesWithIt) {
  FakeAmiServer ami;
  ASSERT_TRUE(call("telephony.setPhoneSystem", {{"host", "127.0.0.1"}, {"port", ami.port()}}));
  const json sip = {{"transport", "udp"}, {"server", "127.0.0.1"}, {"port", 5060}};
  auto mine = call("sip.start", sip);
  // Same settings, but started from another window, so this agent must survive when `main` goes.
  auto other = call("sip.start", sip, "customer");
  auto socket = call("ami.connect", {{"host", "127.0.0.1"}, {"port", ami.port()}});
  ASSERT_TRUE(mine && other && socket);
  // The agent is there while its call is not: the answer names the call.
  auto ring = [&](const json& started) {
    return error_of(call("sip.respond", {{"agentId", started["agentId"]}, {"inviteId", "i1"}, {"status", 180}}));
  };
  const std::string ringing_gone = "SIP answer refused: the call `i1` is no longer ringing";
  ASSERT_EQ(ring(*mine), ringing_gone);

  // Stands for the reload of the page in `main`: its agent and its socket must both be gone
  // afterwards.
  registry_.document_gone("main");
  EXPECT_EQ(ring(*mine), "SIP agent `" + (*mine)["agentId"].get<std::string>() + "` not found");
  EXPECT_EQ(ring(*other), ringing_gone);
  const std::string socket_id = (*socket)["socketId"];
  EXPECT_EQ(error_of(call("ami.read", {{"socketId", socket_id}})), "AMI socket `" + socket_id + "` not found");
}

TEST(PhoneSystemScope, TheSavedPhoneSystemJoinsTheHttpScope) {
  PhoneSystemServer phone;
  // The same URL is admitted further down, so it is the saved address that makes the difference.
  EXPECT_FALSE(http_url_in_scope("https://pbx.example.com:5001/webclient/api/Health",
                                 scope_with_phone_system(default_http_scope(), &phone)));
  phone.set(PhoneSystemAddress{"pbx.example.com", 5001});
  const auto scope = scope_with_phone_system(default_http_scope(), &phone);
  struct Case {
    std::string url;
    bool admitted;
  };
  // The host matches in any case and under http or https, but the port must be the saved one, also
  // when it is implied by the scheme. A user name in the URL is refused even with the right host
  // and port.
  const std::vector<Case> cases = {
      {"https://pbx.example.com:5001/webclient/api/Health", true},
      {"http://PBX.example.com:5001/api/status", true},
      {"https://pbx.example.com/webclient/api/Health", false},  // 443, not the saved port
      {"https://pbx.example.com:5002/", false},
      {"https://evil.example.com:5001/", false},
      {"https://user@pbx.example.com:5001/", false},
      {"http://127.0.0.1:5000/api", true},  // the standing scope stays
  };
  for (const auto& c : cases) EXPECT_EQ(http_url_in_scope(c.url, scope), c.admitted) << c.url;
}

// ---- SIP -----------------------------------------------------------------------

TEST_F(TelephonyFacilities, ACallerRingsOnceThroughRetransmissionsAndTheHangUpIsAMissedCall) {
  // Local port 0 lets the system choose, and the chosen port comes back in `localPort`, which is
  // where the caller is pointed.
  auto started = call("sip.start", {{"transport", "udp"},
                                    {"server", "127.0.0.1"},
                                    {"port", 5060},
                                    {"localPort", 0},
                                    {"credentials", {{"user", "station"}, {"password", "pw"}}}});
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ((*started)["publicAddress"], "127.0.0.1");
  const std::string agent = (*started)["agentId"];

  auto caller = testing_support::run_sipp("caller_cancels.xml", testing_support::free_loopback_port(SOCK_DGRAM),
                                          "127.0.0.1:" + std::to_string((*started)["localPort"].get<int>()));
  ASSERT_TRUE(events_.wait_for("sip-invite"));
  const json invite = events_.of("sip-invite").front();
  EXPECT_EQ(invite["window"], "main");
  EXPECT_EQ(invite["payload"]["agentId"], agent);
  // Header names arrive in lower case, each with a list of values, hence the index 0.
  EXPECT_NE(
      invite["payload"]["request"]["headers"]["p-asserted-identity"][0].get<std::string>().find("sip:07700900123@"),
      std::string::npos);
  // Position 0 means that the display name opens the header, quotes included.
  EXPECT_EQ(invite["payload"]["request"]["headers"]["from"][0].get<std::string>().find("\"Test Caller\""), 0u);
  // The page answers late, as a busy one may: the caller sends its INVITE again meanwhile.
  std::this_thread::sleep_for(1200ms);
  const json answer = {{"agentId", agent}, {"inviteId", invite["payload"]["inviteId"]}};
  // A call can be answered more than once while it rings: first 100 for trying, then 180 for
  // ringing.
  for (int status : {100, 180}) {
    json a = answer;
    a["status"] = status;
    ASSERT_TRUE(call("sip.respond", a)) << status;
  }

  // The caller's scenario has to finish first, as its cancelling is what turns the call into a
  // missed one.
  auto run = caller.get();
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->exit_code, 0) << run->out << run->err;
  ASSERT_TRUE(events_.wait_for("sip-call-missed"));
  const json missed = events_.of("sip-call-missed").front()["payload"];
  EXPECT_EQ(missed["inviteId"], invite["payload"]["inviteId"]);
  EXPECT_EQ(missed["callId"], invite["payload"]["callId"]);
  // Counted at the end, after the repeated INVITE had time to arrive: a retransmission must not
  // ring a second time.
  EXPECT_EQ(events_.of("sip-invite").size(), 1u);

  // The same late answer is sent twice. While the agent runs, the call is reported as over; once
  // the agent is stopped, the agent itself is unknown.
  json late = answer;
  late["status"] = 180;
  EXPECT_EQ(
      error_of(call("sip.respond", late)),
      "SIP answer refused: the call `" + invite["payload"]["inviteId"].get<std::string>() + "` is no longer ringing");
  EXPECT_TRUE(call("sip.stop", {{"agentId", agent}}));
  EXPECT_EQ(error_of(call("sip.respond", late)), "SIP agent `" + agent + "` not found");
}

TEST_F(TelephonyFacilities, TextsThatWouldAddSipHeadersAreRefused) {
  auto started = call("sip.start", {{"transport", "udp"}, {"server", "127.0.0.1"}, {"port", 5060}});
  ASSERT_TRUE(started) << started.error();
  // A complete request, so that each case below fails for the one part it changes.
  const json request = {
      {"method", "REGISTER"},
      {"uri", "sip:127.0.0.1:5060"},
      {"headers",
       {{"From", "<sip:a@127.0.0.1>;tag=1"}, {"To", "<sip:a@127.0.0.1>"}, {"Call-ID", "c1"}, {"CSeq", "1 REGISTER"}}}};
  struct Case {
    std::string what;
    json request;
    std::string refusal;
  };
  // Replaces a top-level field such as the method or URI; with_header() below replaces or adds one
  // header. Both work on a copy, so the cases do not affect each other.
  auto with = [&](const std::string& key, const json& value) {
    json r = request;
    r[key] = value;
    return r;
  };
  auto with_header = [&](const std::string& name, const json& value) {
    json r = request;
    r["headers"][name] = value;
    return r;
  };
  // A line break in any of these texts would end its line and let the rest pass as a header of its
  // own. For headers the refusal names the header and leaves out the value, and in a list one bad
  // entry is enough.
  const std::vector<Case> cases = {
      {"CR LF in a value", with_header("From", "<sip:a@b>\r\nX-Evil: 1"), "SIP request refused: invalid header `From`"},
      {"LF in a listed value", with_header("Route", json::array({"<sip:p1>", "<sip:p2>\nX: 1"})),
       "SIP request refused: invalid header `Route`"},
      {"a name that is no token", with_header("X Evil", "1"), "SIP request refused: invalid header `X Evil`"},
      {"a method with a space", with("method", "REGISTER sip:x SIP/2.0\r\n"),
       "SIP request refused: invalid method `REGISTER sip:x SIP/2.0\r\n`"},
      {"a URI with a line break", with("uri", "sip:x\r\nVia: y"), "SIP request refused: invalid URI `sip:x\r\nVia: y`"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of(call("sip.send", {{"agentId", (*started)["agentId"]}, {"request", c.request}})), c.refusal)
        << c.what;
  // The request is valid here, so the refusal is about the agent id alone.
  EXPECT_EQ(error_of(call("sip.send", {{"agentId", "sip-nope"}, {"request", request}})),
            "SIP agent `sip-nope` not found");
  // Credentials are checked at the start, before any request is signed with them.
  EXPECT_FALSE(call("sip.start", {{"transport", "udp"},
                                  {"server", "127.0.0.1"},
                                  {"port", 5060},
                                  {"credentials", {{"user", "a\r\nb"}, {"password", "x"}}}}));
  EXPECT_EQ(error_of(call("sip.start", {{"transport", "sctp"}, {"server", "127.0.0.1"}, {"port", 5060}})),
            "invalid args `transport` for facility `sip.start`: expected udp, tcp or tls");
}

}  // namespace
}  // namespace cvl
