#include "network/websocket_server.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/defer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cerrno>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/json_reader.hpp"
#include "common/log.hpp"
#include "common/runtime.hpp"
#include "network/refusal_log.hpp"

namespace cvl {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

std::string peer_text(const tcp::endpoint& ep) { return ep.address().to_string() + ":" + std::to_string(ep.port()); }

// The kinds of refusal, each counted apart per peer address.
constexpr const char* kRefusedPeerShare = "peer share";
constexpr const char* kRefusedHandshakes = "handshakes";
constexpr const char* kRefusedClients = "clients";
constexpr const char* kRefusedKey = "station key";

// Who holds what: connections per peer address, handshakes in progress and
// clients. A connection is counted from its accept to its end; it holds a
// client slot only once admitted (upgrade request read, key checked). Each
// kind of refusal is logged at most once a minute per peer address
// (RefusalLog), so that a peer that floods the port cannot flood the log.
class PeerTable {
 public:
  PeerTable(const WebSocketServerLimits& limits, RefusalLog& refusals) : limits_(limits), refusals_(refusals) {}

  // A new connection from `peer`; false when it must be refused.
  bool open(const tcp::endpoint& peer) {
    const auto address = peer.address();
    const PeerLimits& share = address.is_loopback() ? limits_.loopback_peer : limits_.lan_peer;
    std::lock_guard lock(mutex_);
    Count& count = peers_[address.to_string()];
    if (count.connections >= share.connections || count.handshaking >= share.handshaking) {
      log_refusal(kRefusedPeerShare, peer,
                  "⚠️ [WebSocket] Too many connections from " + address.to_string() +
                      ", refusing connection from " + peer_text(peer));
      if (count.connections == 0) peers_.erase(address.to_string());
      return false;
    }
    if (handshaking_ >= limits_.max_handshaking) {
      log_refusal(kRefusedHandshakes, peer,
                  "⚠️ [WebSocket] Too many handshakes in progress, refusing connection from " + peer_text(peer));
      if (count.connections == 0) peers_.erase(address.to_string());
      return false;
    }
    ++count.connections;
    ++count.handshaking;
    ++handshaking_;
    return true;
  }

  // The handshaking connection from `peer` becomes a client; false when
  // every client slot is taken.
  bool admit(const tcp::endpoint& peer) {
    std::lock_guard lock(mutex_);
    if (clients_ >= limits_.max_clients) {
      log_refusal(kRefusedClients, peer,
                  "⚠️ [WebSocket] Too many clients, refusing connection from " + peer_text(peer));
      return false;
    }
    ++clients_;
    Count& count = peers_[peer.address().to_string()];
    --count.handshaking;
    --handshaking_;
    return true;
  }

  void close(const tcp::endpoint& peer, bool admitted) {
    std::lock_guard lock(mutex_);
    const std::string key = peer.address().to_string();
    auto it = peers_.find(key);
    if (it == peers_.end()) return;
    Count& count = it->second;
    --count.connections;
    if (admitted) {
      --clients_;
    } else {
      --count.handshaking;
      --handshaking_;
    }
    if (count.connections == 0) peers_.erase(it);
  }

 private:
  struct Count {
    std::size_t connections = 0;
    std::size_t handshaking = 0;
  };

  void log_refusal(const char* kind, const tcp::endpoint& peer, const std::string& line) {
    if (auto due = refusals_.refused(kind, peer.address().to_string(), line)) log_out(*due);
  }

  const WebSocketServerLimits limits_;
  RefusalLog& refusals_;
  std::mutex mutex_;
  std::unordered_map<std::string, Count> peers_;
  std::size_t handshaking_ = 0;
  std::size_t clients_ = 0;
};

// What the listener and its sessions share; copies of the state's handles.
struct ServerShared {
  explicit ServerShared(const WebSocketServerLimits& l) : limits(l), peers(l, refusals) {}
  std::shared_ptr<BroadcastChannel> channel;
  std::shared_ptr<WebSocketHistory> history;
  std::shared_ptr<StationKeySlot> station_key;
  std::shared_ptr<std::atomic<bool>> running;
  const WebSocketServerLimits limits;
  RefusalLog refusals;
  PeerTable peers;
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One query parameter of a request target, percent-decoded; empty when absent.
std::string query_value(std::string_view target, std::string_view name) {
  const auto q = target.find('?');
  if (q == std::string_view::npos) return "";
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    const auto eq = pair.find('=');
    if (pair.substr(0, eq) != name || eq == std::string_view::npos) continue;
    std::string out;
    std::string_view raw = pair.substr(eq + 1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '%' && i + 2 < raw.size()) {
        const int hi = hex_value(raw[i + 1]);
        const int lo = hex_value(raw[i + 2]);
        if (hi >= 0 && lo >= 0) {
          out.push_back(static_cast<char>(hi * 16 + lo));
          i += 2;
          continue;
        }
      }
      out.push_back(raw[i] == '+' ? ' ' : raw[i]);
    }
    return out;
  }
  return "";
}

// The one place where a connecting peer is admitted before the WebSocket
// handshake completes: with a station key set, only a peer that carries it.
bool admit_station_peer(const tcp::endpoint& peer, const http::request<http::string_body>& request,
                        StationKeySlot& slot, RefusalLog& refusals) {
  std::string expected;
  {
    std::lock_guard lock(slot.mutex);
    expected = slot.key;
  }
  if (station_key_matches(request.target(), expected)) return true;
  // The key itself is never written to the log.
  if (auto line =
          refusals.refused(kRefusedKey, peer.address().to_string(),
                           "⚠️ [WebSocket] Refused a station without the restaurant's key: " + peer_text(peer)))
    log_out(*line);
  return false;
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, tcp::endpoint peer, std::shared_ptr<ServerShared> shared)
      : ws_(std::move(socket)),
        handshake_timer_(ws_.get_executor()),
        peek_timer_(ws_.get_executor()),
        peer_endpoint_(peer),
        peer_(peer_text(peer)),
        shared_(std::move(shared)) {}

  ~Session() {
    shared_->peers.close(peer_endpoint_, admitted_);
#if defined(__GLIBC__)
    // The allocator keeps a large frame's freed buffers for later; once a
    // peer that sent such frames is gone, they go back to the system.
    if (largest_frame_ >= kLargeFrameBytes) malloc_trim(0);
#endif
  }

  void run() {
    net::dispatch(ws_.get_executor(), beast::bind_front_handler(&Session::read_handshake, shared_from_this()));
  }

 private:
  // The upgrade request is read up to its blank line and no further: a peer
  // may send its first frame in the same packet, and bytes read past the
  // request here would never reach the WebSocket stream. The request's bytes
  // are looked at first (without taking them), then exactly those are read.
  //
  // One deadline covers the whole opening handshake, from the accept to the
  // upgrade answered or the refusal sent: a peer that sends nothing, sends
  // its request in slow pieces or never reads the answer is let go then.
  void read_handshake() {
    handshake_timer_.expires_after(shared_->limits.handshake_timeout);
    handshake_timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
      if (ec) return;
      auto self = weak.lock();
      if (!self || self->upgraded_ || self->ended_) return;
      log_out("⚠️ [WebSocket] Handshake not finished within " +
              std::to_string(self->shared_->limits.handshake_timeout.count()) + " ms, closing connection from " +
              self->peer_);
      self->end();
    });
    wait_for_request();
  }

  void wait_for_request() {
    auto& socket = beast::get_lowest_layer(ws_).socket();
    socket.async_wait(tcp::socket::wait_read,
                      net::bind_executor(ws_.get_executor(), [self = shared_from_this()](beast::error_code ec) {
                        self->on_request_bytes(ec);
                      }));
  }

  void on_request_bytes(beast::error_code ec) {
    if (ec || ended_) return end();
    auto& socket = beast::get_lowest_layer(ws_).socket();
    std::array<char, kPeekBytes> peeked;
    const std::size_t n = socket.receive(net::buffer(peeked), tcp::socket::message_peek, ec);
    if (ec || n == 0) return end();
    const std::string_view seen(peeked.data(), n);
    const auto blank = seen.find("\r\n\r\n");
    if (blank == std::string_view::npos) {
      // Not all there yet. A request longer than the look is read as before.
      if (n == peeked.size()) return read_request();
      return retry_peek();
    }
    const std::size_t length = blank + 4;
    net::read(socket, buffer_.prepare(length), net::transfer_exactly(length), ec);
    if (ec) return end();
    buffer_.commit(length);
    read_request();
  }

  // The rest of a request that came in pieces: looked at again shortly, since
  // the socket stays readable while the first piece waits.
  void retry_peek() {
    peek_timer_.expires_after(std::chrono::milliseconds(10));
    peek_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->ended_) return self->end();
      self->wait_for_request();
    });
  }

  void read_request() {
    http::async_read(ws_.next_layer(), buffer_, request_,
                     beast::bind_front_handler(&Session::on_handshake_request, shared_from_this()));
  }

  void on_handshake_request(beast::error_code ec, std::size_t) {
    if (ended_) return;
    if (ec) {
      log_out("❌ WebSocket accept error: " + ec.message());
      return end();
    }
    // The key first: a peer without it never takes a client slot.
    if (!admit_station_peer(peer_endpoint_, request_, *shared_->station_key, shared_->refusals))
      return refuse(http::status::forbidden, "Forbidden");
    if (!shared_->peers.admit(peer_endpoint_)) return refuse(http::status::service_unavailable, "Too many clients");
    admitted_ = true;
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = shared_->limits.handshake_timeout;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.read_message_max(shared_->limits.max_message_bytes);
    ws_.auto_fragment(false);  // one message, one frame
    ws_.text(true);
    ws_.async_accept(request_, beast::bind_front_handler(&Session::on_accept, shared_from_this()));
  }

  // A refused peer gets a plain answer (403 without the key, 503 when every
  // client slot is taken) before the socket closes, never the upgrade.
  void refuse(http::status status, const char* text) {
    auto response = std::make_shared<http::response<http::string_body>>(status, request_.version());
    response->set(http::field::content_type, "text/plain");
    response->keep_alive(false);
    response->body() = text;
    response->prepare_payload();
    http::async_write(ws_.next_layer(), *response,
                      [self = shared_from_this(), response](beast::error_code, std::size_t) { self->end(); });
  }

  void on_accept(beast::error_code ec) {
    if (ended_) return;
    if (ec) {
      log_out("❌ WebSocket accept error: " + ec.message());
      return end();
    }
    upgraded_ = true;
    handshake_timer_.cancel();
    log_out("✅ New WebSocket connection from " + peer_);
    // Subscribe before copying the history, so that nothing sent in between is lost.
    receiver_ = shared_->channel->subscribe();
    std::deque<WebSocketMessage> copy;
    {
      std::lock_guard lock(shared_->history->mutex);
      copy = shared_->history->messages;
    }
    bool had_entries = !copy.empty();
    std::size_t kept = 0;
    for (auto& entry : copy) {
      if (!is_replayable_message(entry)) {
        std::string id = "(no id)";
        if (entry.data.is_object() && entry.data.contains("id")) {
          const json& v = entry.data["id"];
          id = v.is_string() ? v.get<std::string>() : v.dump();
        }
        log_out("⚠️ [WebSocket] Filtering out cancelled/served order from history: " + id);
        continue;
      }
      ++kept;
      auto text = websocket_message_text(entry);
      if (text) replay_.push_back(std::move(*text));
    }
    if (had_entries && kept == 0) {
      log_out("📦 [WebSocket] No active orders in history to send to client " + peer_);
    } else if (kept > 0) {
      log_out("📦 [WebSocket] Sending " + std::to_string(kept) + " filtered messages from history to client " + peer_ +
              " (filtered out cancelled/served)");
    }
    write_replay();
  }

  void write_replay() {
    if (replay_index_ >= replay_.size()) {
      replay_.clear();
      return start_tasks();
    }
    ws_.async_write(net::buffer(replay_[replay_index_]),
                    beast::bind_front_handler(&Session::on_replay_written, shared_from_this()));
  }

  void on_replay_written(beast::error_code ec, std::size_t) {
    if (ec) {
      replay_.clear();
      return start_tasks();
    }
    ++replay_index_;
    write_replay();
  }

  void start_tasks() {
    read_next();
    pump();
  }

  // Reader: one message at a time; Beast answers pings and close frames itself.
  void read_next() {
    if (ended_) return;
    ws_.async_read(buffer_, beast::bind_front_handler(&Session::on_read, shared_from_this()));
  }

  void on_read(beast::error_code ec, std::size_t) {
    if (ec) {
      if (ec == websocket::error::closed) {
        log_out("❌ WebSocket connection closed: " + peer_);
      } else if (ec == websocket::condition::protocol_violation || ec == websocket::error::message_too_big) {
        log_out("❌ [WebSocket] Dropped malformed frame from client " + peer_ + ": " + ec.message());
      }
      return end();
    }
    largest_frame_ = std::max(largest_frame_, buffer_.size());
    if (ws_.got_text()) {
      std::string text = beast::buffers_to_string(buffer_.data());
      log_received(text);
      // A frame nested too deep is no message of any station: only its sender goes.
      if (auto deep = json_depth_error(text)) return drop_malformed(*deep);
      if (auto escaped = run_guarded([&] { relay(text); })) return drop_malformed(failed_text("relay", *escaped));
    }
    buffer_.consume(buffer_.size());
    read_next();
  }

  // A frame within the excerpt's limit is logged from where it lies.
  static void log_received(const std::string& text) {
    const std::string excerpt = text.size() > kExcerptBytes ? log_excerpt(text, kExcerptBytes) : std::string();
    log_out_parts({"📥 [WebSocket] Received message: ", excerpt.empty() ? std::string_view(text) : excerpt});
  }

  void relay(const std::string& text) {
    auto message = parse_websocket_message(text);
    if (!message) {
      log_out("❌ [WebSocket] Failed to parse message");
      return;
    }
    log_out_parts({"✅ [WebSocket] Parsed message type: ", message->message_type});
    auto sent = shared_->channel->send(make_channel_message(std::move(*message)));
    if (sent)
      log_out("✅ [WebSocket] Broadcasted successfully");
    else
      log_out("❌ [WebSocket] Broadcast failed: " + sent.error());
  }

  void drop_malformed(const std::string& cause) {
    log_out("❌ [WebSocket] Dropped malformed frame from client " + peer_ + ": " + cause);
    end();
  }

  // Forwarder: sends the channel's messages one at a time, in order.
  void pump() {
    while (!ended_ && !writing_) {
      auto r = receiver_->try_receive();
      if (r.kind == BroadcastReceiver::Received::lagged) continue;
      if (r.kind == BroadcastReceiver::Received::empty) {
        // Deferred, not posted: a relay's wake-ups queue on the thread that
        // read the frame and run there once its handler is done, one burst
        // of writes, rather than each being posted as new work that wakes
        // the other LAN thread.
        auto wake = [weak = weak_from_this(), ex = ws_.get_executor()] {
          net::defer(ex, [weak] {
            if (auto self = weak.lock()) self->pump();
          });
        };
        if (receiver_->wait(std::move(wake))) return;
        continue;
      }
      log_out_parts({"📤 [WebSocket] Broadcasting to client ", peer_, ": message_type=", r.value->message_type});
      if (!r.value->text) {
        log_out("❌ [WebSocket] Failed to serialize message");
        continue;
      }
      writing_ = true;
      in_flight_ = std::move(r.value);
      ws_.async_write(net::buffer(*in_flight_->text),
                      beast::bind_front_handler(&Session::on_forwarded, shared_from_this()));
    }
  }

  void on_forwarded(beast::error_code ec, std::size_t) {
    writing_ = false;
    in_flight_.reset();
    if (ec) {
      if (!ended_) log_out("❌ [WebSocket] Failed to send to client " + peer_ + ": " + ec.message());
      return end();
    }
    log_out_parts({"✅ [WebSocket] Message sent to client ", peer_});
    pump();
  }

  // Either task ended: the other one is cancelled by closing the socket.
  void end() {
    if (ended_) return;
    ended_ = true;
    receiver_.reset();
    handshake_timer_.cancel();
    peek_timer_.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).close();
  }

  static constexpr std::size_t kPeekBytes = 8192;
  static constexpr std::size_t kExcerptBytes = 1024;
  static constexpr std::size_t kLargeFrameBytes = 256 * 1024;

  websocket::stream<beast::tcp_stream> ws_;
  net::steady_timer handshake_timer_;
  net::steady_timer peek_timer_;
  bool admitted_ = false;  // holds a client slot
  bool upgraded_ = false;
  std::size_t largest_frame_ = 0;
  tcp::endpoint peer_endpoint_;
  std::string peer_;
  std::shared_ptr<ServerShared> shared_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  std::unique_ptr<BroadcastReceiver> receiver_;
  std::vector<std::string> replay_;
  std::size_t replay_index_ = 0;
  bool writing_ = false;
  bool ended_ = false;
  std::shared_ptr<const ChannelMessage> in_flight_;
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(net::io_context& io, tcp::acceptor acceptor, std::shared_ptr<ServerShared> shared)
      : io_(io), acceptor_(std::move(acceptor)), retry_timer_(acceptor_.get_executor()), shared_(std::move(shared)) {}

  void start() {
    net::dispatch(acceptor_.get_executor(), [self = shared_from_this()] { self->accept(); });
  }

  void close() {
    net::post(acceptor_.get_executor(), [self = shared_from_this()] {
      beast::error_code ignored;
      self->acceptor_.close(ignored);
      self->retry_timer_.cancel();
    });
  }

 private:
  void accept() {
    if (!acceptor_.is_open()) return stop(net::error::bad_descriptor);
    acceptor_.async_accept(net::make_strand(io_), beast::bind_front_handler(&Listener::on_accept, shared_from_this()));
  }

  void on_accept(beast::error_code ec, tcp::socket socket) {
    if (ec) {
      AcceptFailure kind = ec.category() == boost::system::system_category() && acceptor_.is_open()
                               ? classify_accept_failure(ec.value())
                               : AcceptFailure::fatal;
      if (kind == AcceptFailure::fatal) return stop(ec);
      log_out("⚠️ [WebSocket] Accept failed, retrying: " + ec.message());
      if (kind == AcceptFailure::retry_now) return accept();
      retry_timer_.expires_after(std::chrono::milliseconds(100));
      retry_timer_.async_wait([self = shared_from_this()](beast::error_code) { self->accept(); });
      return;
    }
    beast::error_code peer_ec;
    tcp::endpoint peer = socket.remote_endpoint(peer_ec);
    if (peer_ec) return accept();  // the peer left already
    if (!shared_->peers.open(peer)) {
      // Reset rather than a graceful close: nothing lingers for a flood.
      beast::error_code ignored;
      socket.set_option(net::socket_base::linger(true, 0), ignored);
      socket.close(ignored);
      return accept();
    }
    tune(socket);
    std::make_shared<Session>(std::move(socket), peer, shared_)->run();
    accept();
  }

  // Each frame goes out as it is written, not held back until the peer has
  // acknowledged the one before (Nagle's rule), which a client busy reading
  // its other connections does late. The system's keep-alive probes find a
  // peer that vanished (power cut, cable pulled) without a word, so that its
  // connections stop counting against its address; WebSocket itself stays
  // without pings.
  static void tune(tcp::socket& socket) {
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    socket.set_option(net::socket_base::keep_alive(true), ignored);
#if defined(TCP_KEEPIDLE) && defined(TCP_KEEPINTVL) && defined(TCP_KEEPCNT)
    socket.set_option(net::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPIDLE>(60), ignored);
    socket.set_option(net::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPINTVL>(10), ignored);
    socket.set_option(net::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPCNT>(3), ignored);
#endif
  }

  void stop(beast::error_code ec) {
    log_out("❌ [WebSocket] Accept loop stopped: " + ec.message());
    beast::error_code ignored;
    acceptor_.close(ignored);
    shared_->running->store(false);
  }

  net::io_context& io_;
  tcp::acceptor acceptor_;
  net::steady_timer retry_timer_;
  std::shared_ptr<ServerShared> shared_;
};

bool is_address_in_use(const beast::error_code& ec, const std::string& text) {
  return ec == net::error::address_in_use || text.find("AddrInUse") != std::string::npos ||
         text.find("10048") != std::string::npos;
}

}  // namespace

AcceptFailure classify_accept_failure(int e) {
  switch (e) {
    // The pending connection went away, or the network hiccuped: take the next one.
    case ECONNABORTED:
    case ECONNRESET:
    case EINTR:
    case EAGAIN:
    case EPROTO:
    case EPERM:
    case ETIMEDOUT:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENONET:
    case ENOPROTOOPT:
    case EOPNOTSUPP:
      return AcceptFailure::retry_now;
    // Out of descriptors or memory: wait a moment, the connection stays queued.
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
      return AcceptFailure::retry_later;
    default:
      return AcceptFailure::fatal;
  }
}

bool station_key_matches(std::string_view target, const std::string& expected) {
  if (expected.empty()) return true;
  const std::string given = query_value(target, "stationKey");
  // Constant time over the expected key's length, whatever the peer sent.
  unsigned char diff = given.size() == expected.size() ? 0 : 1;
  for (std::size_t i = 0; i < expected.size(); ++i)
    diff |= static_cast<unsigned char>(expected[i] ^ (i < given.size() ? given[i] : 0));
  return diff == 0;
}

Result<WebSocketServerStart> start_websocket_server(WebSocketState& state, std::uint16_t port, net::io_context& io,
                                                    const WebSocketServerLimits& limits,
                                                    const std::string& station_key) {
  {
    // A start while the server runs still changes the key.
    std::lock_guard key_lock(state.station_key->mutex);
    state.station_key->key = station_key;
  }
  // The sender lock also keeps two starts from binding at once; binding does not wait on the network.
  std::lock_guard sender_lock(state.sender->mutex);
  if (state.running->load()) {
    log_out("⚠️ WebSocket server zaten başlatılmış, tekrar başlatılmıyor");
    WebSocketServerStart out;
    out.already_running = true;
    return out;
  }
  // One channel per process: a restart after a failed accept loop keeps the
  // channel, so that clients still connected keep receiving.
  auto channel = state.sender->channel ? state.sender->channel : BroadcastChannel::create(kBroadcastCapacity);

  const std::string port_text = std::to_string(port);
  tcp::acceptor acceptor(net::make_strand(io));
  tcp::endpoint endpoint(net::ip::address_v4::any(), port);
  beast::error_code ec;
  acceptor.open(endpoint.protocol(), ec);
#ifndef _WIN32
  // A restarted station must bind its port again at once, while connections
  // of its previous run still linger in TIME_WAIT; only this option lets that
  // bind pass. Here it never lets a second listener share the port (a port
  // held by another process still fails with "address in use"). Windows gets
  // no address-reuse option: there it would let another socket take the port.
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(1024, ec);
  if (ec) {
    std::string text = "Port " + port_text + " bağlanamadı: " + ec.message() + ". Port zaten kullanımda olabilir.";
    if (is_address_in_use(ec, text))
      return error("Port " + port_text + " zaten kullanımda. Server zaten çalışıyor olabilir.", "already_running");
    return error(text);
  }
  const std::uint16_t bound = acceptor.local_endpoint().port();
  log_out("✅ WebSocket server started on 0.0.0.0:" + std::to_string(bound));

  auto shared = std::make_shared<ServerShared>(limits);
  shared->channel = channel;
  shared->history = state.history;
  shared->station_key = state.station_key;
  shared->running = state.running;
  auto listener = std::make_shared<Listener>(io, std::move(acceptor), shared);

  state.sender->channel = channel;
  state.running->store(true);
  listener->start();
  log_out("✅ Local WebSocket server started on port " + port_text);

  WebSocketServerStart out;
  out.port = bound;
  out.close_listener = [listener] { listener->close(); };
  return out;
}

Result<json> start_local_websocket_server(WebSocketState& state, std::uint16_t port, const std::string& station_key) {
  auto started = start_websocket_server(state, port, Runtime::instance().lan_io(), {}, station_key);
  if (!started) return started.take_error();
  return json(nullptr);
}

}  // namespace cvl
