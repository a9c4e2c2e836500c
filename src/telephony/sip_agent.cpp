/*
 * Runs a SIP endpoint over UDP, TCP or TLS: it sends requests and pairs them with their answers,
 * and it takes incoming requests, answers them and raises events. Starting resolves the server and
 * opens the socket on the caller's thread; after that the sockets, timers and transaction tables
 * are worked on one strand, which the public methods post to or wait for. Incoming bytes pass
 * through the parser to on_request or on_response, and outgoing ones leave through transmit. The
 * public address and the digest contexts are used from other threads too and sit behind a mutex.
 * Stopping fails the requests still waiting.
 */
#include "telephony/sip_agent.hpp"

#include <openssl/ssl.h>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <mutex>

#include "common/ids.hpp"
#include "common/log.hpp"
#include "common/runtime.hpp"
#include "common/text.hpp"
#include "platform/lan_address.hpp"

namespace cvl {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
using net::ip::tcp;
using net::ip::udp;
using std::chrono::milliseconds;

namespace {

// The first wait before a UDP resend. It doubles up to kT2, so the waits run 500, 1000, 2000 and
// then 4000 ms, for requests and for final INVITE answers alike.
constexpr milliseconds kT1{500};
constexpr milliseconds kT2{4000};
// How long a finished server transaction absorbs retransmissions.
constexpr milliseconds kServerLinger{32000};
// How long an INVITE nobody answers finally stays open.
constexpr milliseconds kInviteLimit{180000};
constexpr const char* kAllow = "INVITE, ACK, CANCEL, BYE, OPTIONS, MESSAGE, NOTIFY";

std::string reason_for(int status) {
  switch (status) {
    case 100:
      return "Trying";
    case 180:
      return "Ringing";
    case 183:
      return "Session Progress";
    case 200:
      return "OK";
    case 405:
      return "Method Not Allowed";
    case 481:
      return "Call/Transaction Does Not Exist";
    case 487:
      return "Request Terminated";
    // Serves the other provisional codes that respond lets through: 182 goes out as "Progress".
    default:
      return status < 200 ? "Progress" : "OK";
  }
}

std::string host_for_uri(const std::string& address) {
  // Only an IPv6 address contains a colon. The brackets keep its colons apart from the one before
  // the port: "::1" becomes "[::1]".
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

// "sip:host:port;…" → host and port (the fallback when none is written).
std::pair<std::string, std::uint16_t> uri_host_port(std::string_view uri, std::uint16_t fallback) {
  if (auto colon = uri.find(':'); colon != std::string_view::npos && ascii_icontains(uri.substr(0, colon), "sip"))
    uri.remove_prefix(colon + 1);
  if (auto at = uri.find('@'); at != std::string_view::npos) uri.remove_prefix(at + 1);
  // With scheme and user already gone, this cuts the parameters: "sip:101@host:5062;lr" is
  // "host:5062;lr" before this line and "host:5062" after it.
  uri = uri.substr(0, uri.find_first_of(";?>"));
  std::string host;
  if (!uri.empty() && uri[0] == '[') {
    // A bracketed host has colons of its own, so its end is found by the "]" and the port is
    // looked for behind that.
    const auto close = uri.find(']');
    host = std::string(uri.substr(1, close - 1));
    uri.remove_prefix(close == std::string_view::npos ? uri.size() : close + 1);
  } else {
    const auto colon = uri.find(':');
    host = std::string(uri.substr(0, colon));
    uri.remove_prefix(colon == std::string_view::npos ? uri.size() : colon);
  }
  std::uint16_t port = fallback;
  if (!uri.empty() && uri[0] == ':') {
    const int p = std::atoi(std::string(uri.substr(1)).c_str());
    // atoi gives 0 for text that is no number, so such a port, like 0 or 70000, leaves the
    // fallback in place.
    if (p > 0 && p < 65536) port = static_cast<std::uint16_t>(p);
  }
  return {host, port};
}

}  // namespace

const char* sip_transport_name(SipTransport transport) {
  switch (transport) {
    case SipTransport::tcp:
      return "tcp";
    case SipTransport::tls:
      return "tls";
    default:
      return "udp";
  }
}

// Case does not matter. An unknown name gives nullopt instead of a default, so the caller has to
// decide what to do with it.
std::optional<SipTransport> parse_sip_transport(std::string_view name) {
  if (ascii_iequals(name, "udp")) return SipTransport::udp;
  if (ascii_iequals(name, "tcp")) return SipTransport::tcp;
  if (ascii_iequals(name, "tls")) return SipTransport::tls;
  return std::nullopt;
}

// Held by shared_ptr because the read, write and timer handlers keep a copy: the object can
// outlive its SipAgent until the last of them has run. Once begin has been called, the sockets and
// the transaction maps may be touched on the strand only, which is why they need no lock.
struct SipAgent::Impl : std::enable_shared_from_this<Impl> {
  using Strand = net::strand<net::io_context::executor_type>;

  // One request waiting for its final answer, stored under the branch of its Via. The serialized
  // text is kept so that a resend is byte for byte the same request.
  struct ClientTx {
    std::string wire;
    SipAnswer answer;
    std::unique_ptr<net::steady_timer> timer_b;
    std::unique_ptr<net::steady_timer> resend;
    milliseconds interval = kT1;
  };

  // One received request, kept after its answer so that a repeat gets the same answer and raises
  // no second event. `last_response` is empty until something has been sent.
  struct ServerTx {
    std::string invite_id;  // INVITE only
    SipMessage request;
    udp::endpoint source;
    std::string last_response;
    // Made once per request, so its provisional and final answers carry the same tag.
    std::string to_tag;
    bool final_sent = false;
    bool acked = false;
    std::unique_ptr<net::steady_timer> expiry;
    std::unique_ptr<net::steady_timer> resend;
    milliseconds interval = kT1;
  };

  Impl(net::io_context& io, SipAgentOptions o, SipAgentEvents e)
      : io(io),
        strand(net::make_strand(io)),
        options(std::move(o)),
        events(std::move(e)),
        udp_socket(strand),
        tcp_socket(strand),
        tls_context(ssl::context::tls_client) {}

  net::io_context& io;
  Strand strand;
  SipAgentOptions options;
  SipAgentEvents events;
  udp::socket udp_socket;
  // Where UDP data goes when transmit is given no target.
  udp::endpoint server_udp;
  // Written by the pending receive, so it is valid only until the next read_next.
  udp::endpoint sender;
  tcp::socket tcp_socket;
  ssl::context tls_context;
  std::unique_ptr<ssl::stream<tcp::socket>> tls_stream;
  std::array<char, 65536> receive_buffer{};
  // Bytes received over TCP or TLS that do not yet make a complete message.
  std::string stream_buffer;
  // The front entry is the one being written and stays here until its write has finished.
  std::deque<std::string> write_queue;
  std::map<std::string, ClientTx> client_txs;
  std::map<std::string, ServerTx> server_txs;
  std::map<std::string, std::string> invites;  // invite id → server transaction key
  std::vector<std::unique_ptr<net::steady_timer>> keepalives;
  bool stopped = false;
  // Set while the agent is being opened and not changed afterwards, so local_port reads it without
  // a lock.
  std::uint16_t bound_port = 0;

  mutable std::mutex mutex;  // guards what other threads read
  std::string public_address;
  std::uint16_t public_port = 0;
  std::map<std::string, SipDigestContext> digest_contexts;

  bool stream() const { return options.transport != SipTransport::udp; }
  std::string via_transport() const { return ascii_upper(sip_transport_name(options.transport)); }

  // Runs `work` on the strand and waits for it; straight away when already there.
  template <class F>
  auto on_strand(F work) -> decltype(work()) {
    // Straight away, too, once the I/O threads are gone (at the program's end).
    if (strand.running_in_this_thread() || io.stopped()) return work();
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    // Shared, because the posted handler may run after this function has returned. It then finds
    // the flag set and leaves its reference to `task`, which no longer exists, untouched.
    auto claimed = std::make_shared<std::atomic<bool>>(false);
    net::post(strand, [&task, claimed] {
      if (!claimed->exchange(true)) run_guarded([&] { task(); });
    });
    // The I/O threads may stop between the look above and the post (an agent
    // let go while the program shuts down), and then never run it: the work
    // runs here instead, once, whichever side claims it first.
    while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
      if (io.stopped() && !claimed->exchange(true)) task();
    // An exception thrown by the work is stored by the task and thrown again here, in the caller's
    // thread.
    return result.get();
  }

  void report_error(const std::string& text) {
    if (stopped) return;
    log_err("sip: " + text);
    if (events.on_error) run_guarded([&] { events.on_error(text); });
  }

  // ---- start -------------------------------------------------------------

  Status open() {
    boost::system::error_code ec;
    // A literal address skips the resolver; `ec` is set when the text is a name.
    auto address = net::ip::make_address(options.server, ec);
    if (ec) {
      tcp::resolver resolver(strand);
      auto results = resolver.resolve(options.server, std::to_string(options.server_port), ec);
      if (ec || results.empty())
        return error("SIP server `" + options.server + "` could not be resolved: " + ec.message());
      address = results.begin()->endpoint().address();
      // The first IPv4 address wins, wherever it stands in the list; without one the first result
      // stays.
      for (const auto& r : results)
        if (r.endpoint().address().is_v4()) {
          address = r.endpoint().address();
          break;
        }
    }
    if (options.transport == SipTransport::udp) {
      server_udp = udp::endpoint(address, options.server_port);
      udp_socket.open(address.is_v4() ? udp::v4() : udp::v6(), ec);
      if (!ec) udp_socket.bind(udp::endpoint(address.is_v4() ? udp::v4() : udp::v6(), options.local_port), ec);
      if (ec) return error("SIP socket error: " + ec.message());
      // With a local port of 0 the system chooses one, so the real number has to be read back.
      bound_port = udp_socket.local_endpoint().port();
      // The address the system sends from towards the registrar; without a
      // route there, the LAN address.
      std::string local;
      if (auto probed = probe_route_local_address({address.to_string(), options.server_port});
          probed && *probed != "0.0.0.0") {
        local = *probed;
      } else if (auto lan = get_local_ip()) {
        local = *lan;
      } else {
        local = address.is_v4() ? "127.0.0.1" : "::1";
      }
      // A first assumption, needed for the Via of the first request; a later 2xx answer can
      // replace it with what the server saw.
      set_public(local, bound_port);
      return ok_status();
    }
    return connect(tcp::endpoint(address, options.server_port));
  }

  // Waits for an asynchronous step of the connection up to timer B.
  Status wait_step(std::future<boost::system::error_code> step, const char* what) {
    // The step runs on the io_context's threads while this thread blocks. The context must
    // therefore be running already, and start must not be called from its only thread.
    if (step.wait_for(options.timer_b) != std::future_status::ready) {
      // Closing the socket makes the pending step finish with an error; it is posted because the
      // step is using the socket on the strand.
      net::post(strand, [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->tcp_socket.close(ignored);
        if (self->tls_stream) self->tls_stream->lowest_layer().close(ignored);
      });
      // The step still refers to this object's socket, and the handshake to a bare `this`, so
      // leaving before it has ended could let it touch a destroyed object.
      step.wait();
      return error(std::string(what) + ": timeout");
    }
    if (auto ec = step.get()) return error(std::string(what) + ": " + ec.message());
    return ok_status();
  }

  Status connect(const tcp::endpoint& endpoint) {
    boost::system::error_code ec;
    tcp::socket& socket = tcp_socket;
    if (options.transport == SipTransport::tls) {
      tls_context.set_default_verify_paths(ec);
      if (!options.extra_ca_pem.empty()) tls_context.add_certificate_authority(net::buffer(options.extra_ca_pem), ec);
      if (ec) return error("SIP TLS handshake failed: " + ec.message());
      // Without a configured identity a self-signed one is made and kept in the options. It is
      // what this side presents; the server's certificate is verified separately below.
      if (!options.tls) {
        auto made = make_self_signed_sip_identity();
        if (!made) return made.take_error();
        options.tls = *made;
      }
      tls_context.use_certificate_chain(net::buffer(options.tls->cert_pem), ec);
      if (!ec) tls_context.use_private_key(net::buffer(options.tls->key_pem), ssl::context::pem, ec);
      if (ec) return error("SIP TLS handshake failed: the configured key or certificate is unusable: " + ec.message());
      tls_context.set_verify_mode(ssl::verify_peer);
      tls_stream = std::make_unique<ssl::stream<tcp::socket>>(strand, tls_context);
      // The certificate is compared with the server as configured, not with the address it
      // resolved to.
      tls_stream->set_verify_callback(ssl::host_name_verification(options.server));
      boost::system::error_code not_address;
      net::ip::make_address(options.server, not_address);
      // The TLS server name extension carries host names only, so it is set just when the text did
      // not parse as an address.
      if (not_address) SSL_set_tlsext_host_name(tls_stream->native_handle(), options.server.c_str());
    }
    // The TLS stream has its own socket; with TLS, `tcp_socket` stays unopened.
    tcp::socket& s = tls_stream ? tls_stream->next_layer() : socket;
    s.open(endpoint.protocol(), ec);
    if (!ec && options.local_port != 0) {
      // Lets a restarted agent bind the same fixed port while its former connection is still in
      // TIME_WAIT.
      s.set_option(tcp::socket::reuse_address(true), ec);
      s.bind(tcp::endpoint(endpoint.protocol(), options.local_port), ec);
    }
    if (ec) return error("SIP socket error: " + ec.message());
    {
      auto done = std::make_shared<std::promise<boost::system::error_code>>();
      auto step = done->get_future();
      net::post(strand, [&s, endpoint, done] {
        s.async_connect(endpoint, [done](boost::system::error_code e) { done->set_value(e); });
      });
      if (auto r = wait_step(std::move(step), "SIP connect failed"); !r) return r;
    }
    if (tls_stream) {
      auto done = std::make_shared<std::promise<boost::system::error_code>>();
      auto step = done->get_future();
      net::post(strand, [this, done] {
        tls_stream->async_handshake(ssl::stream_base::client,
                                    [done](boost::system::error_code e) { done->set_value(e); });
      });
      if (auto r = wait_step(std::move(step), "SIP TLS handshake failed"); !r) {
        if (ascii_icontains(r.error(), "certificate verify failed"))
          return error("SIP TLS handshake failed: the server's certificate is not trusted");
        return r;
      }
    }
    const auto local = s.local_endpoint(ec);
    if (ec) return error("SIP socket error: " + ec.message());
    // Without a fixed local port nothing was bound above, so the port is known only once the
    // connection stands.
    bound_port = local.port();
    set_public(local.address().to_string(), bound_port);
    return ok_status();
  }

  void set_public(std::string address, std::uint16_t port) {
    std::lock_guard lock(mutex);
    public_address = std::move(address);
    public_port = port;
  }

  void begin() {
    // The copy of `self` passes from handler to handler and keeps the object alive for as long as
    // reading and keep-alives go on.
    net::post(strand, [self = shared_from_this()] {
      self->read_next();
      for (const auto& target : self->options.keepalive_targets)
        if (target.interval.count() > 0) self->start_keepalive(target);
    });
  }

  // ---- receiving ---------------------------------------------------------

  void read_next() {
    if (stopped) return;
    auto self = shared_from_this();
    // One read is pending at a time, so a single buffer is enough. The handler must be done with
    // the bytes before it calls read_next, because the next read overwrites them.
    auto buffer = net::buffer(receive_buffer);
    if (!stream()) {
      udp_socket.async_receive_from(buffer, sender, [self](boost::system::error_code ec, std::size_t n) {
        if (self->stopped || ec == net::error::operation_aborted) return;
        if (ec) {
          // On UDP an error is reported and reading goes on, as there is no connection to lose. In
          // the stream handler below an error ends the reading for good.
          self->report_error("SIP socket error: " + ec.message());
        } else {
          run_guarded([&] { self->on_datagram(std::string_view(self->receive_buffer.data(), n)); });
        }
        self->read_next();
      });
      return;
    }
    auto handler = [self](boost::system::error_code ec, std::size_t n) {
      if (self->stopped || ec == net::error::operation_aborted) return;
      if (ec) {
        self->report_error("SIP socket error: " +
                           (ec == net::error::eof ? std::string("the connection was closed") : ec.message()));
        return;
      }
      self->stream_buffer.append(self->receive_buffer.data(), n);
      run_guarded([&] { self->on_stream_data(); });
      self->read_next();
    };
    if (tls_stream)
      tls_stream->async_read_some(buffer, handler);
    else
      tcp_socket.async_read_some(buffer, handler);
  }

  void on_datagram(std::string_view data) {
    if (trim_ascii(data).empty()) return;  // a keep-alive
    auto parsed = parse_sip_message(data, false);
    if (!parsed) {
      log_err("sip: dropped a message from " + sender.address().to_string() + ": " + parsed.error());
      return;
    }
    if (*parsed) on_message(std::move((*parsed)->first), sender);
  }

  void on_stream_data() {
    while (true) {
      // Keep-alives between messages.
      const auto start = stream_buffer.find_first_not_of("\r\n");
      stream_buffer.erase(0, start == std::string::npos ? stream_buffer.size() : start);
      if (stream_buffer.empty()) return;
      auto parsed = parse_sip_message(stream_buffer, true);
      if (!parsed) {
        // After a parse error the place where the next message starts is unknown, so everything
        // buffered is discarded.
        report_error("SIP socket error: " + parsed.error());
        stream_buffer.clear();
        return;
      }
      if (!*parsed) {
        // The message is incomplete and waits for the next read. Past 1,048,576 bytes the buffer
        // is emptied, so a message that never ends cannot fill the memory.
        if (stream_buffer.size() > 1 << 20) stream_buffer.clear();
        return;
      }
      auto [message, used] = std::move(**parsed);
      // Only this message's bytes are removed. One read can bring several messages, or one and a
      // half, so the loop goes on with the rest.
      stream_buffer.erase(0, used);
      // The empty endpoint has port 0, which make_response and transmit take as no datagram
      // source.
      on_message(std::move(message), {});
    }
  }

  void on_message(SipMessage m, const udp::endpoint& source) {
    if (m.is_request())
      on_request(std::move(m), source);
    else
      on_response(std::move(m));
  }

  void on_response(SipMessage m) {
    const auto vias = m.header_values("via");
    if (vias.empty()) return;
    // The top Via is the one send put there, so its branch leads back to the request. A repeated
    // final answer finds no entry any more and is dropped.
    const auto branch = sip_header_param(vias.front(), "branch");
    if (!branch) return;
    auto it = client_txs.find(*branch);
    if (it == client_txs.end()) return;
    if (m.status < 200) {
      // The other side has it: resend only at the longest interval.
      it->second.interval = kT2;
      return;
    }
    // The server writes into our Via where the request came from. Behind NAT, local port 5060 may
    // come back as rport=40312, and the Via and Contact of later requests then carry 40312. The
    // lock ends with this block, so the answer callback can read the public address without a
    // deadlock.
    if (m.status < 300) {
      auto received = sip_header_param(vias.front(), "received");
      auto rport = sip_header_param(vias.front(), "rport");
      std::lock_guard lock(mutex);
      if (received && !received->empty()) public_address = *received;
      if (rport && !rport->empty()) {
        const int p = std::atoi(rport->c_str());
        if (p > 0 && p < 65536) public_port = static_cast<std::uint16_t>(p);
      }
    }
    // Taken out of the map before the callback runs: a callback that stops the agent empties the
    // map, and must not find this request there and answer it a second time.
    ClientTx tx = std::move(it->second);
    client_txs.erase(it);
    finish(tx, std::move(m));
  }

  // Ends a request with its answer or an error. The caller has already removed it from the map, so
  // a timer handler that was queued before the cancel looks up the branch, finds nothing and does
  // no harm.
  static void finish(ClientTx& tx, Result<SipMessage> answer) {
    if (tx.timer_b) tx.timer_b->cancel();
    if (tx.resend) tx.resend->cancel();
    if (tx.answer) run_guarded([&] { tx.answer(std::move(answer)); });
  }

  static std::string transaction_key(const SipMessage& m, std::string_view method) {
    const auto vias = m.header_values("via");
    const auto branch = vias.empty() ? std::nullopt : sip_header_param(vias.front(), "branch");
    // A branch with this prefix is unique to its transaction by the SIP standard. The method is
    // added because a CANCEL carries the branch of the INVITE it cancels.
    if (branch && starts_with(*branch, "z9hG4bK")) return *branch + "|" + std::string(method);
    // Older peers: the call and the sequence number name it.
    const auto cseq = m.header("cseq").value_or("");
    // A Call-ID of "abc" with CSeq "7 INVITE" gives "abc|7|INVITE".
    return m.header("call-id").value_or("") + "|" + std::string(cseq.substr(0, cseq.find(' '))) + "|" +
           std::string(method);
  }

  void on_request(SipMessage m, const udp::endpoint& source) {
    if (m.header_values("via").empty() || !m.header("call-id") || !m.header("cseq")) {
      log_err("sip: dropped a " + m.method + " without Via, Call-ID or CSeq");
      return;
    }
    const std::string method = ascii_upper(m.method);
    if (method == "ACK") {
      // The ACK for a refused INVITE repeats the INVITE's branch, so it is looked up under that
      // method. The flag is needed besides the cancel, since a resend handler may already be
      // queued. An ACK gets no answer.
      auto it = server_txs.find(transaction_key(m, "INVITE"));
      if (it != server_txs.end()) {
        it->second.acked = true;
        if (it->second.resend) it->second.resend->cancel();
      }
      return;
    }
    const std::string key = transaction_key(m, method);
    if (auto it = server_txs.find(key); it != server_txs.end()) {
      // A retransmission: the last answer again, nothing raised.
      if (!it->second.last_response.empty()) transmit(it->second.last_response, it->second.source);
      return;
    }
    ServerTx& tx = server_txs[key];
    tx.request = m;
    tx.source = source;
    tx.to_tag = make_sip_tag();
    const std::string call_id = *m.header("call-id");

    if (method == "INVITE") {
      tx.invite_id = "inv-" + random_hex(8);
      // Entered before the event is raised, so the handler can call respond for this invite at
      // once; being on the strand, that runs straight away.
      invites[tx.invite_id] = key;
      // Bounds the wait for an INVITE that gets no final answer; after it the entry goes and
      // respond refuses the id.
      expire_server_tx(key, kInviteLimit);
      if (events.on_invite) {
        SipInvite invite{tx.invite_id, call_id, m};
        run_guarded([&] { events.on_invite(invite); });
      }
      return;
    }
    if (method == "CANCEL") {
      auto invite = server_txs.find(transaction_key(m, "INVITE"));
      // With no matching INVITE, or one that has its final answer, there is nothing left to
      // cancel.
      if (invite == server_txs.end() || invite->second.final_sent) {
        answer(key, 481);
        return;
      }
      answer(key, 200);
      // Copied, because a handler may stop the agent, which empties the map that holds the
      // original. Events come last in each branch for the same reason.
      const std::string invite_id = invite->second.invite_id;
      // A cancelled call takes two answers: 200 for the CANCEL itself and 487 for the INVITE it
      // ends.
      answer(invite->first, 487);
      if (events.on_call_missed) run_guarded([&] { events.on_call_missed(invite_id, call_id); });
      return;
    }
    if (method == "BYE") {
      answer(key, 200);
      if (events.on_call_ended) run_guarded([&] { events.on_call_ended(call_id); });
      return;
    }
    // The event follows for every method that gets here, including those answered with 405.
    answer(key, method == "OPTIONS" || method == "MESSAGE" || method == "NOTIFY" ? 200 : 405);
    if (events.on_message) run_guarded([&] { events.on_message(m); });
  }

  // ---- answering ---------------------------------------------------------

  SipMessage make_response(const ServerTx& tx, int status) const {
    const SipMessage& req = tx.request;
    SipMessage r;
    r.status = status;
    r.reason = reason_for(status);
    bool first = true;
    for (const auto& h : req.headers) {
      if (sip_canonical_name(h.name) != "via") continue;
      std::string value = h.value;
      // The top Via learns where the request really came from, so a peer
      // behind NAT gets its answer (rport).
      if (first && !stream() && tx.source.port() != 0) {
        auto rport = sip_header_param(value, "rport");
        // Only a peer that sent rport without a value gets it filled in. From source port 40312,
        // ";rport" becomes ";rport=40312" and ";received=" with the address goes at the end.
        if (rport && rport->empty()) {
          const auto pos = ascii_lower(value).find(";rport");
          value.replace(pos, 6, ";rport=" + std::to_string(tx.source.port()));
          value += ";received=" + tx.source.address().to_string();
        }
      }
      first = false;
      r.headers.push_back({"Via", std::move(value)});
    }
    if (auto from = req.header("from")) r.headers.push_back({"From", *from});
    if (auto to = req.header("to")) {
      std::string value = *to;
      // A tag already present belongs to an existing dialog and is kept. A 100 gets none, as it
      // sets up no dialog.
      if (status > 100 && !sip_header_param(value, "tag")) value += ";tag=" + tx.to_tag;
      r.headers.push_back({"To", std::move(value)});
    }
    r.headers.push_back({"Call-ID", req.header("call-id").value_or("")});
    r.headers.push_back({"CSeq", req.header("cseq").value_or("")});
    if (status == 405 || (status == 200 && ascii_iequals(req.method, "OPTIONS")))
      r.headers.push_back({"Allow", kAllow});
    return r;
  }

  void answer(const std::string& key, int status) {
    auto it = server_txs.find(key);
    if (it == server_txs.end()) return;
    ServerTx& tx = it->second;
    // Stored before it is sent, because on_request answers a repeated request from here.
    tx.last_response = make_response(tx, status).serialize();
    transmit(tx.last_response, tx.source);
    if (status < 200) return;
    tx.final_sent = true;
    if (!tx.invite_id.empty() && !stream()) resend_final(key);
    // For an INVITE this replaces the 180 s limit with the 32 s during which repeats are still
    // absorbed.
    expire_server_tx(key, kServerLinger);
  }

  // A final answer to an INVITE goes again until its ACK (UDP only).
  void resend_final(const std::string& key) {
    // Called by answer and then by its own timer. The first resend comes after 500 ms, the next
    // ones 1000, 2000 and 4000 ms apart, until the ACK arrives or the entry expires.
    auto& tx = server_txs.at(key);
    if (!tx.resend) tx.resend = std::make_unique<net::steady_timer>(strand);
    tx.resend->expires_after(tx.interval);
    tx.resend->async_wait([self = shared_from_this(), key](boost::system::error_code ec) {
      if (ec || self->stopped) return;
      auto it = self->server_txs.find(key);
      if (it == self->server_txs.end() || it->second.acked) return;
      self->transmit(it->second.last_response, it->second.source);
      it->second.interval = std::min(it->second.interval * 2, kT2);
      self->resend_final(key);
    });
  }

  void expire_server_tx(const std::string& key, milliseconds after) {
    auto& tx = server_txs.at(key);
    if (!tx.expiry) tx.expiry = std::make_unique<net::steady_timer>(strand);
    // Setting a new time cancels the wait before it, whose handler then returns on its error; the
    // last call decides when the entry goes.
    tx.expiry->expires_after(after);
    tx.expiry->async_wait([self = shared_from_this(), key](boost::system::error_code ec) {
      if (ec) return;
      auto it = self->server_txs.find(key);
      if (it == self->server_txs.end()) return;
      if (it->second.resend) it->second.resend->cancel();
      // An invite id and its transaction leave together. Respond relies on this when it looks up
      // the transaction with at(), which throws if the key is missing.
      if (!it->second.invite_id.empty()) self->invites.erase(it->second.invite_id);
      self->server_txs.erase(it);
    });
  }

  Status respond(const std::string& invite_id, int status) {
    if (status < 100 || status > 199) return error("SIP answer refused: only provisional answers (100 to 199)");
    auto it = invites.find(invite_id);
    // The invite stays listed while its final answer lingers, so `final_sent` has to be checked as
    // well.
    if (it == invites.end() || server_txs.at(it->second).final_sent)
      return error("SIP answer refused: the call `" + invite_id + "` is no longer ringing");
    answer(it->second, status);
    return ok_status();
  }

  // ---- sending -----------------------------------------------------------

  void transmit(const std::string& data, const udp::endpoint& to) {
    if (stopped) return;
    if (!stream()) {
      // The socket does not copy the data, so the handler holds the string until the send is over.
      auto bytes = std::make_shared<std::string>(data);
      // Port 0 stands for no target, as with our own requests, which go to the server.
      const udp::endpoint target = to.port() != 0 ? to : server_udp;
      udp_socket.async_send_to(net::buffer(*bytes), target, [self = shared_from_this(), bytes](auto ec, std::size_t) {
        if (ec && ec != net::error::operation_aborted) self->report_error("SIP socket error: " + ec.message());
      });
      return;
    }
    write_queue.push_back(data);
    // Starts a write only if none is running, since two overlapping writes could mix their bytes
    // on the stream. With a longer queue the running write's handler takes the next entry. Adding
    // to the end of a deque does not move the front entry.
    if (write_queue.size() == 1) write_front();
  }

  void write_front() {
    auto handler = [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
      if (self->stopped || ec == net::error::operation_aborted) return;
      if (ec) {
        // Once a write has failed the rest of the queue is dropped; requests waiting for an answer
        // then end by their own time-out.
        self->write_queue.clear();
        self->report_error("SIP socket error: " + ec.message());
        return;
      }
      self->write_queue.pop_front();
      if (!self->write_queue.empty()) self->write_front();
    };
    if (tls_stream)
      net::async_write(*tls_stream, net::buffer(write_queue.front()), handler);
    else
      net::async_write(tcp_socket, net::buffer(write_queue.front()), handler);
  }

  void send(SipMessage request, SipAnswer done) {
    if (stopped) {
      done(error("SIP agent stopped"));
      return;
    }
    // The callback is told of a refusal too, so a request that cannot be sent does not leave its
    // caller waiting.
    for (const char* name : {"To", "From", "Call-ID", "CSeq"})
      if (!request.header(name)) {
        done(error(std::string("SIP request refused: missing header `") + name + "`"));
        return;
      }
    std::string address;
    std::uint16_t port = 0;
    {
      std::lock_guard lock(mutex);
      address = public_address;
      port = public_port;
    }
    // A new branch for each request; it is the key under which on_response and both timers find
    // it.
    const std::string branch = "z9hG4bK" + random_hex(8);
    // A Via the caller supplied is replaced, since the answer must carry the branch made here.
    request.remove_header("via");
    request.headers.insert(request.headers.begin(),
                           {"Via", "SIP/2.0/" + via_transport() + " " + host_for_uri(address) + ":" +
                                       std::to_string(port) + ";rport;branch=" + branch});
    if (!request.header("max-forwards")) request.headers.push_back({"Max-Forwards", "70"});
    const std::string method = ascii_upper(request.method);
    if (!request.header("contact") && (method == "REGISTER" || method == "INVITE" || method == "SUBSCRIBE")) {
      std::string user = sip_uri_user(request.header("from").value_or(""));
      // The Contact needs a user the server can call back; when the From header names none, the
      // login name is used.
      if (user.empty()) user = options.credentials.user;
      request.headers.push_back({"Contact", "<sip:" + user + "@" + host_for_uri(address) + ":" + std::to_string(port) +
                                                ";transport=" + sip_transport_name(options.transport) + ">"});
    }
    ClientTx& tx = client_txs[branch];
    tx.wire = request.serialize();
    tx.answer = std::move(done);
    tx.timer_b = std::make_unique<net::steady_timer>(strand);
    tx.timer_b->expires_after(options.timer_b);
    tx.timer_b->async_wait([self = shared_from_this(), branch](boost::system::error_code ec) {
      if (ec) return;
      auto it = self->client_txs.find(branch);
      // The answer may have come while this handler was queued; the entry is gone then and nothing
      // is reported twice.
      if (it == self->client_txs.end()) return;
      ClientTx tx = std::move(it->second);
      self->client_txs.erase(it);
      finish(tx, error("SIP request timeout"));
    });
    transmit(tx.wire, {});
    // TCP and TLS deliver reliably by themselves, so only UDP resends.
    if (!stream()) resend_request(branch);
  }

  void resend_request(const std::string& branch) {
    // Resends after 500 ms, then 1000, 2000 and 4000 ms apart, until the entry goes through an
    // answer or timer B. A provisional answer sets the interval to 4000 ms but leaves the wait
    // already running as it is.
    auto& tx = client_txs.at(branch);
    if (!tx.resend) tx.resend = std::make_unique<net::steady_timer>(strand);
    tx.resend->expires_after(tx.interval);
    tx.resend->async_wait([self = shared_from_this(), branch](boost::system::error_code ec) {
      if (ec || self->stopped) return;
      auto it = self->client_txs.find(branch);
      if (it == self->client_txs.end()) return;
      self->transmit(it->second.wire, {});
      it->second.interval = std::min(it->second.interval * 2, kT2);
      self->resend_request(branch);
    });
  }

  void start_keepalive(const SipKeepaliveTarget& target) {
    auto timer = std::make_unique<net::steady_timer>(strand);
    udp::endpoint to;
    if (!stream()) {
      auto [host, port] = uri_host_port(target.uri, options.server_port);
      boost::system::error_code ec;
      auto address = net::ip::make_address(host, ec);
      // Only a literal address is used; a host name is not resolved here and falls back to the
      // server. On a stream `to` stays empty, as everything goes through the one connection.
      to = ec ? server_udp : udp::endpoint(address, port);
    }
    keepalives.push_back(std::move(timer));
    // The plain pointer stays valid: the vector owns the timer through a unique_ptr, so growing
    // does not move it, and no entry is ever removed.
    keep_alive(keepalives.back().get(), target.interval, to);
  }

  void keep_alive(net::steady_timer* timer, milliseconds interval, udp::endpoint to) {
    timer->expires_after(interval);
    timer->async_wait([self = shared_from_this(), timer, interval, to](boost::system::error_code ec) {
      if (ec || self->stopped) return;
      // Blank lines hold a NAT mapping open without being a message; on_datagram ignores them
      // likewise when a peer sends them.
      self->transmit("\r\n\r\n", to);
      self->keep_alive(timer, interval, to);
    });
  }

  void shut() {
    if (stopped) return;
    // Set before anything is torn down, so handlers already queued return early and a send made
    // from a callback below is refused.
    stopped = true;
    boost::system::error_code ignored;
    for (auto& timer : keepalives) timer->cancel();
    for (auto& [key, tx] : server_txs) {
      if (tx.expiry) tx.expiry->cancel();
      if (tx.resend) tx.resend->cancel();
    }
    server_txs.clear();
    invites.clear();
    // Moved aside first, so that the callbacks run over a list that nothing else can change.
    auto pending = std::move(client_txs);
    client_txs.clear();
    for (auto& [branch, tx] : pending) finish(tx, error("SIP agent stopped"));
    udp_socket.close(ignored);
    if (tls_stream) {
      tls_stream->lowest_layer().close(ignored);
    }
    tcp_socket.close(ignored);
  }
};

Result<std::unique_ptr<SipAgent>> SipAgent::start(net::io_context& io, SipAgentOptions options, SipAgentEvents events) {
  auto impl = std::make_shared<Impl>(io, std::move(options), std::move(events));
  if (auto opened = impl->open(); !opened) {
    // Shut on the strand, because handlers of a failed connection attempt may still be queued
    // there.
    impl->on_strand([&] { impl->shut(); });
    return opened.take_error();
  }
  // Reading starts here, so an event can be raised before the caller has the agent in hand.
  impl->begin();
  return std::unique_ptr<SipAgent>(new SipAgent(impl));
}

SipAgent::~SipAgent() { stop(); }

void SipAgent::stop() {
  // The local copy keeps the state alive even if a callback made during the shutdown destroys this
  // SipAgent. A second stop finds `stopped` set and does nothing.
  auto impl = impl_;
  impl->on_strand([impl] { impl->shut(); });
}

void SipAgent::send(SipMessage request, SipAnswer answer) {
  // Returns at once. The answer callback runs later on the strand, so it must not block there, or
  // it holds up all other SIP traffic of this agent.
  net::post(impl_->strand, [impl = impl_, request = std::move(request), answer = std::move(answer)]() mutable {
    run_guarded([&] { impl->send(std::move(request), std::move(answer)); });
  });
}

Status SipAgent::respond(const std::string& invite_id, int status) {
  // Waits for the strand, so capturing by reference is fine: the arguments outlive the work.
  return impl_->on_strand([&] { return impl_->respond(invite_id, status); });
}

Status SipAgent::sign_request(SipMessage& request, const SipMessage& challenge, const std::string& context) {
  // Runs on the caller's thread; the lock covers the whole signing, as calls with the same context
  // name use the same entry. A name not seen before starts with a fresh one.
  std::lock_guard lock(impl_->mutex);
  return sign_sip_request(request, challenge, impl_->options.credentials, impl_->digest_contexts[context]);
}

std::string SipAgent::public_address() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->public_address;
}

std::uint16_t SipAgent::public_port() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->public_port;
}

std::uint16_t SipAgent::local_port() const { return impl_->bound_port; }

SipTransport SipAgent::transport() const { return impl_->options.transport; }

}  // namespace cvl
