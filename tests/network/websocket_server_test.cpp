#include "network/websocket_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>

#include "common/log.hpp"
#include "host/command_table.hpp"
#include "network/broadcast_commands.hpp"
#include "network/network_commands.hpp"
#include "network/ws_test_client.hpp"
#include "support/captured_output.hpp"

namespace cvl {
namespace {

using cvl::testing::WsTestClient;

bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// The captured lines that contain `tag`.
std::string lines_with(const std::string& text, const std::string& tag) {
  std::string out, line;
  std::istringstream in(text);
  while (std::getline(in, line))
    if (line.find(tag) != std::string::npos) out += line + "\n";
  return out;
}

json parsed(const std::optional<std::string>& text) {
  EXPECT_TRUE(text.has_value());
  return text ? json::parse(*text) : json();
}

class WebSocketServerTest : public ::testing::Test {
 protected:
  WebSocketServerTest() : guard_(boost::asio::make_work_guard(io_)) {
    for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
  }
  ~WebSocketServerTest() override {
    if (close_listener_) close_listener_();
    guard_.reset();
    io_.stop();
    for (auto& t : threads_) t.join();
  }

  std::uint16_t start(const WebSocketServerLimits& limits = {}) {
    auto r = start_websocket_server(state_, 0, io_, limits);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    if (!r.ok()) return 0;
    close_listener_ = r->close_listener;
    return r->port;
  }

  // A client whose server side has subscribed to the channel.
  std::unique_ptr<WsTestClient> subscribed_client(std::uint16_t port) {
    std::size_t before = state_.sender->channel->receiver_count();
    auto c = std::make_unique<WsTestClient>(port);
    EXPECT_TRUE(eventually([&] { return state_.sender->channel->receiver_count() >= before + 1; }));
    return c;
  }

  static json order(const std::string& id, const std::string& status) { return {{"id", id}, {"status", status}}; }

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
  std::vector<std::thread> threads_;
  WebSocketState state_;
  std::function<void()> close_listener_;
};

TEST_F(WebSocketServerTest, BroadcastsAnswerNotStartedBeforeTheFirstStart) {
  cvl::testing_support::capture_stdout();
  EXPECT_EQ(broadcast_order(state_, order("A", "Pending"), "pos").error(), "WebSocket server başlatılmamış");
  EXPECT_EQ(broadcast_order_status_update(state_, "A", "served").error(), "WebSocket server başlatılmamış");
  std::string out = cvl::testing_support::captured_stdout();
  EXPECT_EQ(out, "⚠️ [broadcast_order] WebSocket server başlatılmamış, mesaj gönderilemedi\n");
  EXPECT_TRUE(state_.history->messages.empty());
}

TEST_F(WebSocketServerTest, SecondStartAndPortInUse) {
  std::uint16_t port = start();
  ASSERT_NE(port, 0);
  EXPECT_TRUE(state_.running->load());

  cvl::testing_support::capture_stdout();
  auto again = start_websocket_server(state_, port == 1 ? 2 : 1, io_);
  std::string out = cvl::testing_support::captured_stdout();
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->already_running);
  EXPECT_EQ(out, "⚠️ WebSocket server zaten başlatılmış, tekrar başlatılmıyor\n");

  WebSocketState other;
  auto busy = start_websocket_server(other, port, io_);
  EXPECT_EQ(busy.error(), "Port " + std::to_string(port) + " zaten kullanımda. Server zaten çalışıyor olabilir.");
  EXPECT_EQ(busy.error_code(), "already_running");
  EXPECT_FALSE(other.running->load());
  EXPECT_FALSE(other.sender->channel);
}

TEST(StationKey, MatchesOnlyTheKeyItself) {
  struct Case {
    const char* target;
    const char* expected;
    bool admitted;
  } cases[] = {
      {"/", "", true},
      {"/?stationKey=anything", "", true},
      {"/?stationKey=abc", "abc", true},
      {"/?tenant=t1&stationKey=a%2Fb%2Bc", "a/b+c", true},
      {"/", "abc", false},
      {"/?stationKey=", "abc", false},
      {"/?stationKey=ab", "abc", false},
      {"/?stationKey=abcd", "abc", false},
      {"/?stationkey=abc", "abc", false},
      {"/?xstationKey=abc", "abc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(station_key_matches(c.target, c.expected), c.admitted) << c.target;
}

TEST_F(WebSocketServerTest, StationKeyAdmitsOnlyPeersCarryingItAndAStartChangesIt) {
  std::uint16_t port = start();
  ASSERT_NE(port, 0);
  // No key set: every peer, as before.
  EXPECT_NO_THROW(WsTestClient(port, 5000, "/"));

  // A start while the server runs sets the key.
  cvl::testing_support::capture_stdout();
  ASSERT_TRUE(start_websocket_server(state_, port, io_, {}, "key-one").ok());
  EXPECT_THROW(WsTestClient(port, 5000, "/"), boost::system::system_error);
  EXPECT_THROW(WsTestClient(port, 5000, "/?stationKey=key-two"), boost::system::system_error);
  EXPECT_NO_THROW(WsTestClient(port, 5000, "/?stationKey=key-one"));

  // A second start changes it: the old key no longer opens the door.
  ASSERT_TRUE(start_websocket_server(state_, port, io_, {}, "key-two").ok());
  EXPECT_THROW(WsTestClient(port, 5000, "/?stationKey=key-one"), boost::system::system_error);
  EXPECT_NO_THROW(WsTestClient(port, 5000, "/?stationKey=key-two"));
  const std::string out = cvl::testing_support::captured_stdout();
  EXPECT_NE(out.find("Refused a station without the restaurant's key: 127.0.0.1:"), std::string::npos) << out;
  EXPECT_EQ(out.find("key-one"), std::string::npos) << "the key stays out of the log";
  EXPECT_EQ(out.find("key-two"), std::string::npos) << "the key stays out of the log";
}

// A station that was shut down closed its clients' connections first, which
// leaves them in TIME_WAIT on its port for a minute; its next run must still
// bind that port. (The previous run is played by a plain listener with the
// server's socket options.)
TEST_F(WebSocketServerTest, RestartBindsThePortWhileOldConnectionsLingerInTimeWait) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  socklen_t len = sizeof a;
  int previous = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;  // as the server's own listener has it
  ::setsockopt(previous, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ASSERT_EQ(::bind(previous, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(previous, 1), 0);
  ::getsockname(previous, reinterpret_cast<sockaddr*>(&a), &len);
  const std::uint16_t port = ntohs(a.sin_port);

  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int accepted = ::accept(previous, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  ::close(accepted);  // the server side closes first
  char byte;
  EXPECT_EQ(::recv(client, &byte, 1, 0), 0);
  ::close(client);
  ::close(previous);

  auto started = start_websocket_server(state_, port, io_);
  ASSERT_TRUE(started.ok()) << started.error();
  close_listener_ = started->close_listener;
  EXPECT_EQ(started->port, port);
  WsTestClient reconnected(port);
  EXPECT_TRUE(eventually([&] { return state_.sender->channel->receiver_count() == 1; }));
}

TEST_F(WebSocketServerTest, BroadcastOrderReachesClientsAndIsKeptForReplay) {
  std::uint16_t port = start();
  cvl::testing_support::capture_stdout();
  ASSERT_TRUE(broadcast_order(state_, order("early", "Pending"), "pos").ok());  // nobody connected yet
  std::string out = cvl::testing_support::captured_stdout();
  EXPECT_NE(out.find("⚠️ [broadcast_order] No active receivers (channel closed), but message saved to history: "
                     "channel closed\n"),
            std::string::npos);

  auto a = subscribed_client(port);
  json replayed = parsed(a->read());
  EXPECT_EQ(replayed["data"]["id"], "early");

  auto b = subscribed_client(port);
  EXPECT_EQ(parsed(b->read())["data"]["id"], "early");

  cvl::testing_support::capture_stdout();
  ASSERT_TRUE(broadcast_order(state_, {{"id", "O1"}, {"status", "Pending"}, {"z", 1}, {"a", 2}}, "kiosk").ok());
  out = cvl::testing_support::captured_stdout();
  EXPECT_NE(out.find("✅ [broadcast_order] Message sent successfully to 2 receivers\n"), std::string::npos);
  EXPECT_NE(out.find("📤 [broadcast_order] Sending message: {\"message_type\":\"new_order\""), std::string::npos);

  for (auto* c : {a.get(), b.get()}) {
    auto text = c->read();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->find(R"({"message_type":"new_order","data":{"id":"O1","status":"Pending","z":1,"a":2},)"
                         R"("source":"kiosk","timestamp":")"),
              0u)
        << *text;
    std::string ts = json::parse(*text)["timestamp"];
    EXPECT_TRUE(ts.size() >= 25 && ts.substr(ts.size() - 6) == "+00:00") << ts;
  }
  EXPECT_EQ(state_.history->messages.size(), 2u);
}

TEST_F(WebSocketServerTest, StatusUpdatesPurgeFinishedOrdersFromTheHistory) {
  std::uint16_t port = start();
  ASSERT_TRUE(broadcast_order(state_, order("A", "Pending"), "pos").ok());
  ASSERT_TRUE(broadcast_order(state_, order("B", "Pending"), "pos").ok());
  ASSERT_TRUE(broadcast_order(state_, order("A", "Preparing"), "pos").ok());
  ASSERT_TRUE(broadcast_order(state_, {{"id", 7}, {"status", "Pending"}}, "pos").ok());
  auto client = subscribed_client(port);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(client->read().has_value());

  cvl::testing_support::capture_stdout();
  ASSERT_TRUE(broadcast_order_status_update(state_, "A", "ready").ok());
  EXPECT_EQ(lines_with(cvl::testing_support::captured_stdout(), "[broadcast_order_status_update]"), "");
  EXPECT_EQ(state_.history->messages.size(), 4u);

  cvl::testing_support::capture_stdout();
  ASSERT_TRUE(broadcast_order_status_update(state_, "A", "Cancelled").ok());
  ASSERT_TRUE(broadcast_order_status_update(state_, "7", "served").ok());
  std::string out = lines_with(cvl::testing_support::captured_stdout(), "[broadcast_order_status_update]");
  EXPECT_EQ(out,
            "🗑️ [broadcast_order_status_update] Removing cancelled order from history: A\n"
            "🗑️ [broadcast_order_status_update] Removing cancelled order from history: A\n"
            "✅ [broadcast_order_status_update] History cleaned, remaining messages: 2\n"
            "✅ [broadcast_order_status_update] History cleaned, remaining messages: 2\n");
  ASSERT_EQ(state_.history->messages.size(), 2u);
  EXPECT_EQ(state_.history->messages[0].data["id"], "B");
  EXPECT_EQ(state_.history->messages[1].data["id"], 7);

  // Every update still goes out, with the status as given and source "kitchen".
  for (const char* status : {"ready", "Cancelled", "served"}) {
    json m = parsed(client->read());
    EXPECT_EQ(m["message_type"], "order_status_update");
    EXPECT_EQ(m["data"].dump(),
              json({{"order_id", status == std::string("served") ? "7" : "A"}, {"status", status}}).dump());
    EXPECT_EQ(m["source"], "kitchen");
  }
}

TEST_F(WebSocketServerTest, HistoryKeepsTheNewestHundred) {
  start();
  for (int i = 1; i <= 101; ++i) ASSERT_TRUE(broadcast_order(state_, order(std::to_string(i), "Pending"), "pos").ok());
  ASSERT_EQ(state_.history->messages.size(), 100u);
  EXPECT_EQ(state_.history->messages.front().data["id"], "2");
  EXPECT_EQ(state_.history->messages.back().data["id"], "101");
}

TEST_F(WebSocketServerTest, LateJoinerGetsOnlyOpenOrders) {
  std::uint16_t port = start();
  ASSERT_TRUE(broadcast_order(state_, order("A", "Pending"), "pos").ok());
  ASSERT_TRUE(broadcast_order(state_, order("B", "CANCELLED"), "pos").ok());
  ASSERT_TRUE(broadcast_order(state_, order("C", "served"), "pos").ok());

  cvl::testing_support::capture_stdout();
  auto late = subscribed_client(port);
  EXPECT_EQ(parsed(late->read())["data"]["id"], "A");
  ASSERT_TRUE(broadcast_order(state_, order("D", "Pending"), "pos").ok());
  EXPECT_EQ(parsed(late->read())["data"]["id"], "D");  // nothing else came in between
  std::string out = cvl::testing_support::captured_stdout();
  EXPECT_NE(out.find("⚠️ [WebSocket] Filtering out cancelled/served order from history: B\n"), std::string::npos);
  EXPECT_NE(out.find("⚠️ [WebSocket] Filtering out cancelled/served order from history: C\n"), std::string::npos);
  EXPECT_NE(out.find("📦 [WebSocket] Sending 1 filtered messages from history to client 127.0.0.1:"), std::string::npos);

  // A history of only finished orders replays nothing.
  state_.history->messages.erase(state_.history->messages.begin());
  state_.history->messages.pop_back();
  cvl::testing_support::capture_stdout();
  auto other = subscribed_client(port);
  ASSERT_TRUE(broadcast_order_status_update(state_, "X", "ready").ok());
  EXPECT_EQ(parsed(other->read())["message_type"], "order_status_update");
  out = cvl::testing_support::captured_stdout();
  EXPECT_NE(out.find("📦 [WebSocket] No active orders in history to send to client 127.0.0.1:"), std::string::npos);
}

TEST_F(WebSocketServerTest, RelaysValidClientMessagesToEveryClient) {
  std::uint16_t port = start();
  auto a = subscribed_client(port);
  auto b = subscribed_client(port);

  cvl::testing_support::capture_stdout();
  a->send(R"({"message_type":"table_moved","data":null,"source":"tablet","timestamp":"client-time","x":1})");
  const std::string expected =
      R"({"message_type":"table_moved","data":null,"source":"tablet","timestamp":"client-time"})";
  EXPECT_EQ(a->read(), expected);
  EXPECT_EQ(b->read(), expected);

  // Invalid frames reach nobody; the connection stays open.
  a->send(R"({"message_type":"bad","source":"tablet","timestamp":"t"})");
  a->send("[not json");
  a->send(R"(["marker",1,"b","t"])");  // same connection: read after the invalid ones
  const std::string marker = R"({"message_type":"marker","data":1,"source":"b","timestamp":"t"})";
  EXPECT_EQ(a->read(), marker);
  EXPECT_EQ(b->read(), marker);
  std::string out = cvl::testing_support::captured_stdout();
  EXPECT_NE(out.find("📥 [WebSocket] Received message: [not json\n"), std::string::npos);
  EXPECT_NE(out.find("❌ [WebSocket] Failed to parse message\n"), std::string::npos);
  EXPECT_NE(out.find("✅ [WebSocket] Parsed message type: table_moved\n"), std::string::npos);
  EXPECT_NE(out.find("✅ [WebSocket] Broadcasted successfully\n"), std::string::npos);
  EXPECT_TRUE(state_.history->messages.empty());  // relayed messages are never stored

  a->ping("hello");
  a->send(R"(["after_ping",1,"a","t"])");
  ASSERT_TRUE(a->read().has_value());
  EXPECT_EQ(a->last_pong(), "hello");

  cvl::testing_support::capture_stdout();
  a->close();
  EXPECT_TRUE(eventually([&] { return state_.sender->channel->receiver_count() == 1; }));
  out = cvl::testing_support::captured_stdout();
  EXPECT_NE(out.find("❌ WebSocket connection closed: 127.0.0.1:"), std::string::npos);
}

TEST_F(WebSocketServerTest, FiftyClientsAtOnce) {
  std::uint16_t port = start();
  std::vector<std::unique_ptr<WsTestClient>> clients;
  for (int i = 0; i < 50; ++i) clients.push_back(std::make_unique<WsTestClient>(port));
  ASSERT_TRUE(eventually([&] { return state_.sender->channel->receiver_count() == 50; }));
  ASSERT_TRUE(broadcast_order(state_, order("many", "Pending"), "pos").ok());
  ASSERT_TRUE(broadcast_order_status_update(state_, "many", "ready").ok());
  for (auto& c : clients) {
    EXPECT_EQ(parsed(c->read())["data"]["id"], "many");
    EXPECT_EQ(parsed(c->read())["data"]["status"], "ready");
  }
}

TEST_F(WebSocketServerTest, ClientDroppingMidBroadcastDoesNotDisturbOthers) {
  std::uint16_t port = start();
  auto leaving = subscribed_client(port);
  auto staying = subscribed_client(port);
  std::thread sender([&] {
    for (int i = 0; i < 200; ++i) (void)broadcast_order_status_update(state_, std::to_string(i), "ready");
  });
  ASSERT_TRUE(leaving->read().has_value());
  leaving->drop();
  sender.join();
  for (int i = 0; i < 200; ++i) {
    auto m = parsed(staying->read());
    ASSERT_EQ(m["data"]["order_id"], std::to_string(i));
  }
  EXPECT_TRUE(eventually([&] { return state_.sender->channel->receiver_count() == 1; }));
  WsTestClient later(port);  // still accepting
  EXPECT_TRUE(eventually([&] { return state_.sender->channel->receiver_count() == 2; }));
}

TEST_F(WebSocketServerTest, FailedAcceptLoopLetsTheNextStartBindAgain) {
  std::uint16_t port = start();
  auto connected = subscribed_client(port);
  auto channel = state_.sender->channel;

  close_listener_();
  close_listener_ = nullptr;
  ASSERT_TRUE(eventually([&] { return !state_.running->load(); }));

  auto again = start_websocket_server(state_, 0, io_);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_FALSE(again->already_running);
  close_listener_ = again->close_listener;
  EXPECT_EQ(state_.sender->channel, channel);  // the same channel: connected clients keep receiving

  auto newcomer = subscribed_client(again->port);
  ASSERT_TRUE(broadcast_order_status_update(state_, "Z", "ready").ok());
  EXPECT_EQ(parsed(connected->read())["data"]["order_id"], "Z");
  EXPECT_EQ(parsed(newcomer->read())["data"]["order_id"], "Z");
}

TEST(AcceptFailure, TransientErrorsAreRetried) {
  EXPECT_EQ(classify_accept_failure(ECONNABORTED), AcceptFailure::retry_now);
  EXPECT_EQ(classify_accept_failure(EMFILE), AcceptFailure::retry_later);
  EXPECT_EQ(classify_accept_failure(ENFILE), AcceptFailure::retry_later);
  EXPECT_EQ(classify_accept_failure(EBADF), AcceptFailure::fatal);
  EXPECT_EQ(classify_accept_failure(EINVAL), AcceptFailure::fatal);
}

TEST_F(WebSocketServerTest, LimitsOnClientsAndMessageSize) {
  WebSocketServerLimits limits;
  limits.max_clients = 2;
  limits.max_message_bytes = 1024;
  std::uint16_t port = start(limits);
  auto a = subscribed_client(port);
  auto b = subscribed_client(port);
  cvl::testing_support::capture_stdout();
  EXPECT_ANY_THROW(WsTestClient third(port));

  a->send(R"(["big",")" + std::string(2000, 'x') + R"(","a","t"])");
  EXPECT_FALSE(a->read().has_value());  // the server drops the connection
  EXPECT_TRUE(eventually([&] { return state_.sender->channel->receiver_count() == 1; }));
  std::string out = cvl::testing_support::captured_stdout();
  EXPECT_NE(out.find("❌ [WebSocket] Dropped malformed frame from client 127.0.0.1:"), std::string::npos);
  EXPECT_NE(out.find("⚠️ [WebSocket] Too many clients, refusing connection from 127.0.0.1:"), std::string::npos);

  // A slot is free again once the dropped connection's session is gone.
  std::unique_ptr<WsTestClient> replacement;
  ASSERT_TRUE(eventually([&] {
    try {
      replacement = subscribed_client(port);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }));
  ASSERT_TRUE(broadcast_order_status_update(state_, "Q", "ready").ok());
  EXPECT_EQ(parsed(replacement->read())["data"]["order_id"], "Q");
  EXPECT_EQ(parsed(b->read())["data"]["order_id"], "Q");
}

// Raw TCP peers from a chosen loopback address (127.x.y.z plays one LAN
// peer each), one descriptor per connection, closed at the end.
class RawPeers {
 public:
  RawPeers(std::uint16_t port, std::string from) : port_(port), from_(std::move(from)) {}
  ~RawPeers() {
    for (int fd : fds_) ::close(fd);
  }
  RawPeers(const RawPeers&) = delete;
  RawPeers& operator=(const RawPeers&) = delete;

  // A connection that sends nothing; its descriptor.
  int open() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from_.c_str(), &local.sin_addr);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << from_;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port_);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A connection past the share may be reset before this thread wakes from
    // its connect, which then fails with the reset: the server's refusal, as
    // a close seen later would be.
    const int connected = ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server);
    EXPECT_TRUE(connected == 0 || errno == ECONNRESET) << std::strerror(errno);
    timeval wait{10, 0};  // a read that gets nothing fails the test rather than hanging it
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    fds_.push_back(fd);
    return fd;
  }

  // A connection that sends an upgrade request for `target`; the status
  // line of the answer ("HTTP/1.1 101 Switching Protocols"), or empty when
  // the server closed it instead. An upgraded connection stays open, idle.
  std::string upgrade(const std::string& target = "/") {
    const int fd = open();
    const std::string request = "GET " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return "";
    std::string answer;
    char chunk[512];
    while (answer.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return "";
      answer.append(chunk, static_cast<std::size_t>(n));
    }
    return answer.substr(0, answer.find("\r\n"));
  }

  // True once the server has closed (or reset) `fd`; `wait` waits for it
  // (up to the receive time-out) instead of looking only.
  static bool closed_by_server(int fd, bool wait = false) {
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, wait ? 0 : MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

  const std::vector<int>& fds() const { return fds_; }

 private:
  std::uint16_t port_;
  std::string from_;
  std::vector<int> fds_;
};

// Limits under which every loopback address counts as a LAN station's.
WebSocketServerLimits lan_limits_on_loopback() {
  WebSocketServerLimits limits;
  limits.loopback_peer = limits.lan_peer;
  return limits;
}

// True when a client from `from` completes its handshake.
bool connects(std::uint16_t port, const std::string& from) {
  try {
    WsTestClient client(port, 5000, "/", from);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

struct FloodCase {
  const char* name;
  bool lan_limits;     // loopback addresses play LAN peers
  bool idle_upgrades;  // the flood completes its handshakes (else it sends nothing)
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class PeerFloodTest : public WebSocketServerTest, public ::testing::WithParamInterface<FloodCase> {};

// One peer opens 512 connections, raw or upgraded and left idle; it keeps no
// more than its share, and another station still connects at once and gets
// the broadcasts. (The bound is generous; the benchmark times it.)
TEST_P(PeerFloodTest, OnePeerHoldingFiveHundredTwelveConnectionsLeavesRoomForAStation) {
  const FloodCase& c = GetParam();
  WebSocketServerLimits limits = c.lan_limits ? lan_limits_on_loopback() : WebSocketServerLimits{};
  limits.handshake_timeout = std::chrono::seconds(60);  // the raw flood stays for the whole test
  std::uint16_t port = start(limits);
  const PeerLimits& share = limits.loopback_peer;
  RawPeers flood(port, "127.0.0.1");
  cvl::testing_support::capture_stdout();
  std::size_t upgraded = 0;
  for (int i = 0; i < 512; ++i) {
    if (!c.idle_upgrades)
      flood.open();
    else if (flood.upgrade() == "HTTP/1.1 101 Switching Protocols")
      ++upgraded;
  }
  if (c.idle_upgrades) EXPECT_EQ(upgraded, share.connections);
  // The server has refused the connections past the flood's share.
  ASSERT_TRUE(eventually([&] { return RawPeers::closed_by_server(flood.fds().back()); }));

  const auto asked = std::chrono::steady_clock::now();
  WsTestClient station(port, 5000, "/", "127.0.0.2");
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
  ASSERT_TRUE(eventually([&] { return state_.sender->channel->receiver_count() == upgraded + 1; }));
  ASSERT_TRUE(broadcast_order_status_update(state_, "F", "ready").ok());
  EXPECT_EQ(parsed(station.read())["data"]["order_id"], "F");

  std::size_t kept = 0;
  for (int fd : flood.fds()) kept += RawPeers::closed_by_server(fd) ? 0 : 1;
  EXPECT_EQ(kept, c.idle_upgrades ? share.connections : share.handshaking);
  if (c.idle_upgrades) {
    // One of the flood's connections ends and the peer takes its place and
    // asks past its share again: its count fell in between, which starts no
    // new line.
    const auto open_one =
        std::find_if(flood.fds().begin(), flood.fds().end(), [](int fd) { return !RawPeers::closed_by_server(fd); });
    ASSERT_NE(open_one, flood.fds().end());
    ::shutdown(*open_one, SHUT_RDWR);
    ASSERT_TRUE(eventually([&] { return flood.upgrade() == "HTTP/1.1 101 Switching Protocols"; }));
    EXPECT_EQ(flood.upgrade(), "");
  }
  const std::string refusals = lines_with(cvl::testing_support::captured_stdout(), "Too many");
  EXPECT_EQ(
      refusals.rfind("⚠️ [WebSocket] Too many connections from 127.0.0.1, refusing connection from 127.0.0.1:", 0),
      0u)
      << refusals;
  EXPECT_EQ(std::count(refusals.begin(), refusals.end(), '\n'), 1) << "one line for the whole flood";
}

INSTANTIATE_TEST_SUITE_P(Floods, PeerFloodTest,
                         ::testing::Values(FloodCase{"RawLanPeer", true, false}, FloodCase{"IdleLanPeer", true, true},
                                           FloodCase{"RawLoopback", false, false},
                                           FloodCase{"IdleLoopback", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a station key, peers without it hold no client slot, however many
// they open and however often they ask: the one slot left goes to the
// station that has the key, and the next keyed station is told the server
// is full.
TEST_F(WebSocketServerTest, KeylessFloodDoesNotTakeAKeyedStationsSlot) {
  WebSocketServerLimits limits = lan_limits_on_loopback();
  limits.max_clients = 1;
  auto started = start_websocket_server(state_, 0, io_, limits, "the-key");
  ASSERT_TRUE(started.ok());
  close_listener_ = started->close_listener;
  const std::uint16_t port = started->port;
  cvl::testing_support::capture_stdout();
  std::vector<std::unique_ptr<RawPeers>> keyless;
  for (const char* from : {"127.0.0.1", "127.0.0.3", "127.0.0.4"}) {
    keyless.push_back(std::make_unique<RawPeers>(port, from));
    for (std::size_t i = 0; i < limits.lan_peer.handshaking - 1; ++i) keyless.back()->open();
    EXPECT_EQ(keyless.back()->upgrade("/?stationKey=guess"), "HTTP/1.1 403 Forbidden");
  }
  std::atomic<bool> flooding{true};
  std::thread asking([&] {
    while (flooding) {
      RawPeers again(port, "127.0.0.1");
      (void)again.upgrade();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  struct Stop {
    std::atomic<bool>& flag;
    std::thread& thread;
    ~Stop() {
      flag = false;
      if (thread.joinable()) thread.join();
    }
  } stop{flooding, asking};
  std::unique_ptr<WsTestClient> station;
  ASSERT_NO_THROW(station = std::make_unique<WsTestClient>(port, 5000, "/?stationKey=the-key", "127.0.0.2"));
  ASSERT_TRUE(eventually([&] { return state_.sender->channel->receiver_count() == 1; }));
  RawPeers second(port, "127.0.0.5");
  EXPECT_EQ(second.upgrade("/?stationKey=the-key"), "HTTP/1.1 503 Service Unavailable");
  ASSERT_TRUE(broadcast_order_status_update(state_, "K", "ready").ok());
  EXPECT_EQ(parsed(station->read())["data"]["order_id"], "K");
  const std::string out = cvl::testing_support::captured_stdout();
  EXPECT_NE(out.find("⚠️ [WebSocket] Too many clients, refusing connection from 127.0.0.5:"), std::string::npos);
}

// A connection that sends nothing, or its request only in part, is let go at
// the handshake's deadline and its share is free again; a station that
// finished its handshake stays.
TEST_F(WebSocketServerTest, UnfinishedHandshakesAreDroppedAtTheDeadline) {
  WebSocketServerLimits limits = lan_limits_on_loopback();
  limits.handshake_timeout = std::chrono::milliseconds(300);
  std::uint16_t port = start(limits);
  auto station = subscribed_client(port);
  RawPeers slow(port, "127.0.0.1");
  cvl::testing_support::capture_stdout();
  const int partial = slow.open();
  const std::string half = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n";
  ASSERT_EQ(::send(partial, half.data(), half.size(), 0), static_cast<ssize_t>(half.size()));
  while (slow.fds().size() < limits.lan_peer.handshaking) slow.open();

  for (int fd : slow.fds()) EXPECT_TRUE(RawPeers::closed_by_server(fd, true)) << "the server let it go";
  // Its share of handshakes is free again.
  EXPECT_TRUE(eventually([&] { return connects(port, "127.0.0.1"); }));
  ASSERT_TRUE(broadcast_order_status_update(state_, "D", "ready").ok());
  EXPECT_EQ(parsed(station->read())["data"]["order_id"], "D");
  const std::string out = lines_with(cvl::testing_support::captured_stdout(), "Handshake not finished");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), static_cast<long>(limits.lan_peer.handshaking)) << out;
  EXPECT_EQ(out.rfind("⚠️ [WebSocket] Handshake not finished within 300 ms, closing connection from 127.0.0.1:", 0),
            0u)
      << out;
}

// Frames nested deeper than any message get their sender dropped; a number
// beyond a double is a frame that does not parse. Neither reaches the others.
TEST_F(WebSocketServerTest, DeepFramesDropTheirSenderAlone) {
  std::uint16_t port = start();
  auto listener = subscribed_client(port);
  auto overflow = subscribed_client(port);
  testing_support::capture_stdout();
  overflow->send("1e400");
  for (const std::string& frame :
       {std::string(513, '[') + std::string(513, ']'), std::string(100000, '{') + std::string(100000, '}')}) {
    auto deep = subscribed_client(port);
    deep->send(frame);
    EXPECT_FALSE(deep->read().has_value());
    EXPECT_NE(deep->last_error(), boost::asio::error::timed_out);
  }
  EXPECT_TRUE(eventually([&] { return state_.sender->channel->receiver_count() == 2; }));
  ASSERT_TRUE(broadcast_order_status_update(state_, "Q", "ready").ok());
  EXPECT_EQ(parsed(listener->read())["data"]["order_id"], "Q");
  EXPECT_EQ(parsed(overflow->read())["data"]["order_id"], "Q");
  std::string out = testing_support::captured_stdout();
  EXPECT_EQ(lines_with(out, "Failed to parse"), "❌ [WebSocket] Failed to parse message\n");
  const std::string dropped = lines_with(out, "Dropped malformed frame");
  std::size_t deep_drops = 0;
  for (std::size_t at = 0;
       (at = dropped.find(": parse error at line 1, column 513: nesting depth exceeds 512\n", at)) != std::string::npos;
       ++at)
    ++deep_drops;
  EXPECT_EQ(deep_drops, 2u) << dropped;
  EXPECT_EQ(dropped.rfind("❌ [WebSocket] Dropped malformed frame from client 127.0.0.1:", 0), 0u) << dropped;
}

// A frame of about a mebibyte holding 95,000 keys, all of them new.
std::string frame_of_many_keys(const std::string& type) {
  std::string data = "{";
  char key[16];
  for (int i = 0; i < 95000; ++i) {
    std::snprintf(key, sizeof key, "%s\"%x\":0", i ? "," : "", i);
    data += key;
  }
  data += "}";
  return R"({"message_type":")" + type + R"(","data":)" + data + R"(,"source":"peer","timestamp":"t"})";
}

// Two such frames cost the server a pass over their text each, not the square
// of their keys: another station's update still reaches the others at once,
// and the frames go on with their keys in the peer's order.
TEST_F(WebSocketServerTest, FramesOfManyKeysDoNotHoldAnotherStationsUpdate) {
  std::uint16_t port = start();
  auto sender = subscribed_client(port);
  auto listener = std::make_unique<WsTestClient>(port, 20000);
  ASSERT_TRUE(eventually([&] { return state_.sender->channel->receiver_count() == 2; }));
  auto peer = subscribed_client(port);
  const std::string big = frame_of_many_keys("big");
  ASSERT_LT(big.size(), WebSocketServerLimits{}.max_message_bytes);

  testing_support::capture_stdout();
  sender->send(big);
  sender->send(big);
  const auto sent = std::chrono::steady_clock::now();
  peer->send(R"(["order_status_update",{"order_id":"Q"},"till","t"])");
  std::size_t bigs = 0;
  std::optional<std::chrono::steady_clock::duration> update_after;
  while (bigs < 2 || !update_after) {
    auto text = listener->read();
    ASSERT_TRUE(text.has_value()) << "after " << bigs << " large frames";
    if (text->rfind(R"({"message_type":"big","data":{"0":0,"1":0,"2":0,)", 0) == 0) {
      ++bigs;
      EXPECT_NE(text->find(R"("172ff":0,"17300":0,)"), std::string::npos);
    } else if (!update_after) {
      EXPECT_EQ(parsed(text)["data"]["order_id"], "Q");
      update_after = std::chrono::steady_clock::now() - sent;
    }
  }
  (void)testing_support::captured_stdout();
  // Building each frame's object key by key through an ordered lookup took
  // tens of seconds; a linear pass takes milliseconds, the relays included.
  EXPECT_LT(*update_after, std::chrono::seconds(3));
}

std::size_t resident_bytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%lu %lu", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The station's log of every frame goes nowhere while a peer floods it.
class StdoutDiscarded {
 public:
  StdoutDiscarded() {
    log_flush();
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~StdoutDiscarded() {
    log_flush();
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// A peer's 300 frames of a mebibyte each are let go once delivered, rather
// than kept (parsed and as text) for a ring of a thousand messages.
TEST_F(WebSocketServerTest, APeersLargeFramesAreNotKeptAfterDelivery) {
  std::uint16_t port = start();
  auto listener = subscribed_client(port);
  const std::string frame =
      R"({"message_type":"big","data":[")" + std::string(1000000, 'x') + R"("],"source":"peer","timestamp":"t"})";
  {
    StdoutDiscarded quiet;
    // A first round lets the allocator and the buffers reach their working size.
    {
      auto peer = subscribed_client(port);
      peer->send(frame);
      ASSERT_TRUE(listener->read().has_value());
      ASSERT_TRUE(peer->read().has_value());
    }
    ASSERT_TRUE(eventually([&] { return state_.sender->channel->receiver_count() == 1; }));
    const std::size_t quiet_rss = resident_bytes();
    {
      auto peer = subscribed_client(port);
      for (int i = 0; i < 300; ++i) {
        peer->send(frame);
        ASSERT_TRUE(listener->read().has_value()) << i;
        ASSERT_TRUE(peer->read().has_value()) << i;
      }
      EXPECT_LE(state_.sender->channel->held_bytes(), kBroadcastMaxBytes);
      EXPECT_LT(resident_bytes(), quiet_rss + (64u << 20));
    }
    ASSERT_TRUE(eventually([&] { return state_.sender->channel->receiver_count() == 1; }));
    EXPECT_EQ(state_.sender->channel->held_count(), 0u);
    EXPECT_LT(resident_bytes(), quiet_rss + (16u << 20));
  }
}

// A peer that sends its first frame in the same write as its upgrade
// request: the frame is relayed like any other, not swallowed by the
// request's read.
TEST_F(WebSocketServerTest, AFirstFrameSentWithTheUpgradeRequestIsRelayed) {
  std::uint16_t port = start();
  auto listener = subscribed_client(port);
  const std::string message = R"(["early",1,"tablet","t"])";
  std::string bytes =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  // One masked text frame; a zero mask leaves the payload as it is.
  bytes += static_cast<char>(0x81);
  bytes += static_cast<char>(0x80 | message.size());
  bytes += std::string(4, '\0');
  bytes += message;

  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(listener->read(), R"({"message_type":"early","data":1,"source":"tablet","timestamp":"t"})");
  ::close(fd);
}

TEST(NetworkCommands, StartThroughTheCommandTable) {
  CommandRegistry registry(host_command_table());
  register_network_commands(registry);
  ManagedStates states;
  auto call = [&](std::string_view name, json args) {
    auto entry = registry.find(name);
    EXPECT_TRUE(entry.has_value());
    CommandContext ctx(*entry->row, std::move(args), &states, nullptr, "main");
    return (*entry->body)(ctx);
  };
  EXPECT_EQ(call("broadcast_order", {{"order", 1}, {"source", "pos"}}).error(),
            "state not managed for field `state` on command `broadcast_order`. You must call `.manage()` before using "
            "this command");
  auto state = std::make_shared<WebSocketState>();
  states.manage(state);
  EXPECT_EQ(call("broadcast_order_status_update", {{"orderId", "A"}, {"status", "served"}}).error(),
            "WebSocket server başlatılmamış");
  EXPECT_EQ(
      call("start_local_websocket_server", {{"port", 0}, {"deviceName", "x"}}).error(),
      "invalid args `deviceType` for command `start_local_websocket_server`: command start_local_websocket_server "
      "missing required key deviceType");
  auto started = call("start_local_websocket_server", {{"port", 0}, {"deviceName", "x"}, {"deviceType", "pos"}});
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_TRUE(started->is_null());
  EXPECT_TRUE(state->running->load());
  EXPECT_TRUE(
      call("start_local_websocket_server", {{"port", 1}, {"deviceName", "x"}, {"deviceType", "pos"}})->is_null());
  EXPECT_TRUE(call("broadcast_order", {{"order", {{"id", "A"}}}, {"source", "pos"}})->is_null());
  EXPECT_EQ(call("local_agent_list_actions", json::object())->size(), 17u);
}

}  // namespace
}  // namespace cvl
