// The station's SIP user agent: one socket towards the phone system (UDP, or
// a TCP or TLS connection), client transactions with timer B, and server
// transactions for what the phone system sends.
//
// The agent answers on its own what needs no decision: CANCEL (200, and 487
// for its INVITE: a missed call), BYE (200: the call ended), OPTIONS (200),
// MESSAGE and NOTIFY (200), and 405 for other methods. An INVITE is handed
// on once; its retransmissions get the last answer again and raise nothing.
// Provisional answers to an INVITE (100, 180) are the owner's, through
// `respond`.
//
// Requests leave with a Via of their own (`rport`, a new branch) and, when
// they have none, a Contact with the agent's public address: the local
// address bound towards the registrar, later the `received`/`rport` a 2xx
// answer reports. Handlers run on the agent's strand of the I/O context.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "telephony/sip_certificate.hpp"
#include "telephony/sip_digest.hpp"
#include "telephony/sip_message.hpp"

namespace boost::asio {
class io_context;
}

namespace cvl {

enum class SipTransport { udp, tcp, tls };

// "udp", "tcp", "tls".
const char* sip_transport_name(SipTransport transport);
std::optional<SipTransport> parse_sip_transport(std::string_view name);

struct SipKeepaliveTarget {
  std::string uri;  // "sip:host:port" (host alone: the transport's port)
  std::chrono::milliseconds interval{0};
};

struct SipAgentOptions {
  SipTransport transport = SipTransport::udp;
  std::string server;
  std::uint16_t server_port = 5060;
  std::uint16_t local_port = 0;
  // Without one, TLS presents a self-signed "corvella-sip" certificate.
  std::optional<TlsIdentity> tls;
  // PEM certificates trusted beside the system's CA store.
  std::string extra_ca_pem;
  SipCredentials credentials;
  std::vector<SipKeepaliveTarget> keepalive_targets;
  std::chrono::milliseconds timer_b{4000};
};

struct SipInvite {
  std::string invite_id;
  std::string call_id;
  SipMessage request;
};

struct SipAgentEvents {
  std::function<void(const SipInvite&)> on_invite;
  std::function<void(const std::string& invite_id, const std::string& call_id)> on_call_missed;
  std::function<void(const std::string& call_id)> on_call_ended;
  // Other requests, after the agent's answer.
  std::function<void(const SipMessage&)> on_message;
  std::function<void(const std::string&)> on_error;
};

// A final answer, or "SIP request timeout" after timer B, or another error text.
using SipAnswer = std::function<void(Result<SipMessage>)>;

class SipAgent {
 public:
  // Binds (and for TCP and TLS connects and shakes hands) before it answers.
  // Errors: "SIP server `{s}` could not be resolved: …", "SIP socket error: …",
  // "SIP connect failed: …", "SIP TLS handshake failed: …".
  static Result<std::unique_ptr<SipAgent>> start(boost::asio::io_context& io, SipAgentOptions options,
                                                 SipAgentEvents events);
  ~SipAgent();
  SipAgent(const SipAgent&) = delete;
  SipAgent& operator=(const SipAgent&) = delete;

  // Closes the socket; pending requests answer "SIP agent stopped".
  void stop();

  // The request needs To, From, Call-ID and CSeq. The answer comes on the strand.
  void send(SipMessage request, SipAnswer answer);
  // A provisional answer (100 to 199) on a heard INVITE that is still open.
  Status respond(const std::string& invite_id, int status);
  // Digest signing with the agent's credentials; `context` names the nonce count.
  Status sign_request(SipMessage& request, const SipMessage& challenge, const std::string& context);

  std::string public_address() const;
  std::uint16_t public_port() const;
  std::uint16_t local_port() const;
  SipTransport transport() const;

  struct Impl;

 private:
  explicit SipAgent(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

}  // namespace cvl
