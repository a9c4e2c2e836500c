/*
 * Runs a SipAgent against real peers on the loopback address: SIPp scenarios, a silent UDP socket
 * and a TLS registrar. The agent works on the fixture's I/O thread while the test thread blocks in
 * send_and_wait() or on a future. Registration is tested as two requests of one dialog, first the
 * challenged one and then the signed one with a higher CSeq. Other tests cover timeouts, incoming
 * requests, refused input and certificate trust.
 */
#include "telephony/sip_agent.hpp"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "telephony_support.hpp"

namespace cvl {
namespace {

using namespace std::chrono_literals;
using testing_support::free_loopback_port;
using testing_support::run_sipp;

// An I/O context on its own thread for the agents of one test.
class SipAgentTest : public ::testing::Test {
 protected:
  // The work guard keeps run() from returning while no agent has work queued. Members are built in
  // declaration order, so io_ and guard_ exist before the thread uses them.
  SipAgentTest() : guard_(io_.get_executor()), thread_([this] { io_.run(); }) {}
  ~SipAgentTest() override {
    // The thread must be joined here, as destroying a joinable std::thread terminates the program.
    // stop() makes run() return even if handlers are still pending.
    guard_.reset();
    io_.stop();
    thread_.join();
  }

  SipAgentOptions options(SipTransport transport, std::uint16_t port) {
    SipAgentOptions o;
    o.transport = transport;
    o.server = "127.0.0.1";
    o.server_port = port;
    o.credentials = {"alice", "s3cret"};
    return o;
  }

  // Call-ID and From tag are fixed, so calls with `cseq` 1 and 2 give two requests of the same
  // registration that differ in the CSeq number alone.
  static SipMessage register_request(std::uint16_t port, int cseq) {
    SipMessage m;
    m.method = "REGISTER";
    m.uri = "sip:127.0.0.1:" + std::to_string(port);
    m.headers = {{"From", "<sip:alice@127.0.0.1>;tag=f1"},
                 {"To", "<sip:alice@127.0.0.1>"},
                 {"Call-ID", "cvl-1-abc@test"},
                 {"CSeq", std::to_string(cseq) + " REGISTER"},
                 {"Expires", "5"}};
    return m;
  }

  // Turns the callback of send() into a blocking call. The callback refers to the local promise,
  // which stays alive because get() waits for the answer. Call it from the test's thread: blocking
  // the thread that runs io_ would stop the work being waited for.
  static Result<SipMessage> send_and_wait(SipAgent& agent, SipMessage request) {
    std::promise<Result<SipMessage>> done;
    auto answer = done.get_future();
    agent.send(std::move(request), [&](Result<SipMessage> r) { done.set_value(std::move(r)); });
    return answer.get();
  }

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
  std::thread thread_;
};

class SipRegistration : public SipAgentTest, public ::testing::WithParamInterface<SipTransport> {};

TEST_P(SipRegistration, GoesThroughADigestChallengeAndTakesTheReportedAddress) {
  const SipTransport transport = GetParam();
  const bool tcp = transport == SipTransport::tcp;
  const std::uint16_t port = free_loopback_port(tcp ? SOCK_STREAM : SOCK_DGRAM);
  auto registrar = run_sipp("registrar_digest.xml", port, "", tcp);
  // Over TCP the agent connects at start: once the registrar listens.
  auto agent = SipAgent::start(io_, options(transport, port), {});
  // SIPp needs a moment to open its port, so TCP tries again up to 40 times at 100 ms, about 4 s.
  // UDP skips the loop, as `tcp` is false.
  for (int i = 0; tcp && !agent && i < 40; ++i) {
    std::this_thread::sleep_for(100ms);
    agent = SipAgent::start(io_, options(transport, port), {});
  }
  ASSERT_TRUE(agent) << agent.error();
  // Before any answer has come, the agent can report no more than its own local address and port.
  EXPECT_EQ((*agent)->public_address(), "127.0.0.1");
  EXPECT_EQ((*agent)->public_port(), (*agent)->local_port());

  auto challenge = send_and_wait(**agent, register_request(port, 1));
  ASSERT_TRUE(challenge) << challenge.error();
  ASSERT_EQ(challenge->status, 401);

  // The registrar checks the digest (MD5, qop auth) and the raised CSeq.
  SipMessage signed_request = register_request(port, 2);
  ASSERT_TRUE((*agent)->sign_request(signed_request, *challenge, "registration"));
  auto granted = send_and_wait(**agent, signed_request);
  ASSERT_TRUE(granted) << granted.error();
  EXPECT_EQ(granted->status, 200);
  EXPECT_EQ(granted->header("expires"), "5");
  EXPECT_EQ(granted->header("cseq"), "2 REGISTER");
  // The registrar saw the station elsewhere: later requests go out with that address.
  EXPECT_EQ((*agent)->public_address(), "192.0.2.7");

  // SIPp exits with 0 when its scenario ran through, so this also checks what the registrar
  // expected of the requests. Its output is printed on failure.
  auto run = registrar.get();
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->exit_code, 0) << run->out << run->err;
}

// Each transport becomes a test of its own, named by sip_transport_name() in place of an index.
INSTANTIATE_TEST_SUITE_P(Transports, SipRegistration, ::testing::Values(SipTransport::udp, SipTransport::tcp),
                         [](const auto& info) { return std::string(sip_transport_name(info.param)); });

TEST_F(SipAgentTest, SilenceEndsInATimeoutAfterTimerBWithRetransmissions) {
  // A bound UDP socket that never answers.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the kernel picks one and getsockname() reads it back below. The socket is
  // bound before the agent sends, so the datagrams are queued here and not rejected as sent to a
  // closed port.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  const std::uint16_t port = ntohs(a.sin_port);

  auto agent = SipAgent::start(io_, options(SipTransport::udp, port), {});
  ASSERT_TRUE(agent) << agent.error();
  const auto start = std::chrono::steady_clock::now();
  auto answer = send_and_wait(**agent, register_request(port, 1));
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "SIP request timeout");
  // A lower bound alone: an error that came early would show that the agent gave up without
  // waiting. A slow machine may take longer and still pass.
  EXPECT_GE(waited, 3900ms);

  int copies = 0;
  // Each recv() takes one queued datagram, and MSG_DONTWAIT ends the loop when the queue is empty.
  // The count includes the first sending, so 3 means at least two repeats.
  char buffer[4096];
  while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) ++copies;
  EXPECT_GE(copies, 3) << "UDP requests are sent again until the answer comes";
  ::close(fd);
}

TEST_F(SipAgentTest, AnswersOptionsAndByeAndReportsTheEndedCall) {
  std::promise<std::string> ended;
  // Atomic because the agent's callbacks run apart from the test thread that reads the count at
  // the end. Both locals are declared before the agent, so they outlive it.
  std::atomic<int> messages{0};
  SipAgentEvents events;
  events.on_call_ended = [&](const std::string& call_id) { ended.set_value(call_id); };
  events.on_message = [&](const SipMessage& m) {
    if (m.method == "OPTIONS") ++messages;
  };
  // No server is needed on port 5060: a UDP agent starts without connecting, and here the peer
  // calls the agent on its local port.
  auto agent = SipAgent::start(io_, options(SipTransport::udp, 5060), std::move(events));
  ASSERT_TRUE(agent) << agent.error();

  auto peer = run_sipp("peer_requests.xml", free_loopback_port(SOCK_DGRAM),
                       "127.0.0.1:" + std::to_string((*agent)->local_port()));
  auto run = peer.get();
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->exit_code, 0) << run->out << run->err;
  // The promise keeps its value, so it does not matter that the call may have ended before the
  // future is taken.
  auto call = ended.get_future();
  ASSERT_EQ(call.wait_for(2s), std::future_status::ready);
  EXPECT_FALSE(call.get().empty());
  EXPECT_EQ(messages, 1);
}

TEST_F(SipAgentTest, RefusesARequestWithoutItsDialogHeaders) {
  auto agent = SipAgent::start(io_, options(SipTransport::udp, 5060), {});
  ASSERT_TRUE(agent) << agent.error();
  SipMessage m = register_request(5060, 1);
  // Removal ignores case: "call-id" takes out the header written as "Call-ID". The refusal arrives
  // through the same callback as an answer would.
  m.remove_header("call-id");
  auto answer = send_and_wait(**agent, m);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "SIP request refused: missing header `Call-ID`");
}

// ---- TLS ---------------------------------------------------------------------

class SipAgentTlsTest : public SipAgentTest {
 protected:
  // Two unrelated authorities. The tests hand ca_ to the agent as trusted and use other_ca_ just
  // to sign a certificate the agent has no reason to accept.
  testing_support::TestCertificate ca_ = testing_support::make_test_certificate("Corvella Test CA", nullptr, true);
  testing_support::TestCertificate other_ca_ =
      testing_support::make_test_certificate("Somebody Else's CA", nullptr, true);
};

TEST_F(SipAgentTlsTest, RegistersWithARegistrarTheTestCaVouchesFor) {
  testing_support::TlsRegistrar registrar(testing_support::make_test_certificate("127.0.0.1", &ca_, false));
  auto o = options(SipTransport::tls, registrar.port());
  o.extra_ca_pem = ca_.pem();
  auto agent = SipAgent::start(io_, o, {});
  ASSERT_TRUE(agent) << agent.error();
  auto answer = send_and_wait(**agent, register_request(registrar.port(), 1));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->status, 200);
  // Without a configured identity the agent shows its own.
  EXPECT_EQ(registrar.client_common_name(), "corvella-sip");
}

TEST_F(SipAgentTlsTest, RefusesARegistrarWhoseCertificateNobodyTrusted) {
  // Apart from the signing authority this matches the accepted case, name included, so the refusal
  // comes down to trust. It shows up in start(), because the handshake is done there.
  testing_support::TlsRegistrar registrar(testing_support::make_test_certificate("127.0.0.1", &other_ca_, false));
  auto o = options(SipTransport::tls, registrar.port());
  o.extra_ca_pem = ca_.pem();
  auto agent = SipAgent::start(io_, o, {});
  ASSERT_FALSE(agent);
  EXPECT_EQ(agent.error(), "SIP TLS handshake failed: the server's certificate is not trusted");
}

TEST(SipIdentity, IsASelfSignedRsa2048Sha256CertificateForCorvellaSip) {
  auto identity = make_self_signed_sip_identity();
  ASSERT_TRUE(identity) << identity.error();
  // The BIO reads the PEM text in place without copying it, so `identity` has to outlive it. The
  // parsed certificate is independent of both.
  BIO* bio = BIO_new_mem_buf(identity->cert_pem.data(), static_cast<int>(identity->cert_pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ASSERT_NE(cert, nullptr);
  char cn[64] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn);
  EXPECT_STREQ(cn, "corvella-sip");
  EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(cert), X509_get_issuer_name(cert)), 0);
  // get0 lends the key: it belongs to `cert`, must not be freed here and is valid until
  // X509_free().
  EVP_PKEY* key = X509_get0_pubkey(cert);
  EXPECT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_RSA);
  EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
  EXPECT_EQ(X509_get_signature_nid(cert), NID_sha256WithRSAEncryption);
  // Equal subject and issuer names do not prove a self-signature. Verifying the certificate with
  // its own public key does.
  EXPECT_EQ(X509_verify(cert, key), 1);
  X509_free(cert);
}

}  // namespace
}  // namespace cvl
