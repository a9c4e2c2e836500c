// Test fixtures for the telephony sockets: the SIP test tool run as a peer
// on 127.0.0.1, free loopback ports, and a TLS registrar with a test CA made
// at start.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/process.hpp"

namespace cvl::testing_support {

// Gives a socket test something to talk to over loopback: either the external SIP tool in a child
// process, or an in-process TLS server on its own thread. The tool is started asynchronously from
// a scenario file and a port number, and its result comes back through a future. For TLS,
// certificates are made first, issuer before issued, and the server certificate goes to the
// registrar's constructor. The registrar's thread then accepts connections one at a time until
// destruction, sharing a stop flag and a mutex-guarded client name with the test.
inline std::string scenario_path(const std::string& name) {
  const char* root = std::getenv("CVL_SOURCE_DIR");
  return std::string(root != nullptr ? root : ".") + "/tests/telephony/" + name;
}

// A port nobody holds right now on 127.0.0.1 (`type` SOCK_DGRAM or SOCK_STREAM).
inline std::uint16_t free_loopback_port(int type) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // sin_port stays zero, so bind lets the kernel choose the port and getsockname has to read it
  // back.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The SIP test tool with one scenario, on 127.0.0.1:`port`, for one call.
// `target` ("127.0.0.1:5062") makes it the calling side.
inline std::future<Result<ProcessOutput>> run_sipp(const std::string& scenario, std::uint16_t port,
                                                   const std::string& target = "", bool tcp = false) {
  std::vector<std::string> argv = {"sipp"};
  if (!target.empty()) argv.push_back(target);
  for (const char* a : {"-sf", "", "-i", "127.0.0.1", "-p", "", "-m", "1", "-nostdin", "-timeout", "20s",
                        "-timeout_error", "-recv_timeout", "10s"})
    argv.emplace_back(a);
  // Fills the two empty slots by position. Without a target the scenario is argv[2] and the port
  // argv[6]; a target pushed after "sipp" shifts them to 3 and 7, so adding options ahead of these
  // slots means changing the indexes.
  argv[target.empty() ? 2 : 3] = scenario_path(scenario);
  argv[target.empty() ? 6 : 7] = std::to_string(port);
  if (tcp) argv.insert(argv.end(), {"-t", "t1"});
  ProcessOptions options;
  options.timeout = std::chrono::seconds(30);
  options.cwd = std::filesystem::temp_directory_path().string();
  // The future comes from std::async, so destroying it waits for the process to end. Keep it in a
  // variable while the test plays the other side.
  return std::async(std::launch::async, [argv, options] { return run_process(argv, options); });
}

// ---- TLS ------------------------------------------------------------------

struct TestCertificate {
  // Plain pointers: copies of the struct share one key and one certificate.
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  std::string pem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The memory belongs to the BIO, so it is copied out before BIO_free.
    std::string out(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return out;
  }
};

// A certificate for `cn`, signed by `issuer` (itself when null), as a CA or a
// server certificate for 127.0.0.1.
inline TestCertificate make_test_certificate(const char* cn, const TestCertificate* issuer, bool ca) {
  TestCertificate c;
  c.key = EVP_EC_gen("P-256");
  c.cert = X509_new();
  // X.509 versions count from zero, so 2 means v3, which extensions require.
  X509_set_version(c.cert, 2);
  // Shared by all calls, so certificates from the same issuer get different serials.
  static std::atomic<long> serial{1};
  ASN1_INTEGER_set(X509_get_serialNumber(c.cert), serial++);
  X509_gmtime_adj(X509_getm_notBefore(c.cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(c.cert), 3600);
  X509_set_pubkey(c.cert, c.key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(c.cert), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  // For a self-signed certificate the subject must already be set here, because it is copied as
  // the issuer name.
  X509* signer = issuer != nullptr ? issuer->cert : c.cert;
  X509_set_issuer_name(c.cert, X509_get_subject_name(signer));
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, signer, c.cert, nullptr, nullptr, 0);
  std::vector<std::pair<int, const char*>> extensions;
  if (ca)
    extensions = {{NID_basic_constraints, "critical,CA:TRUE"}, {NID_key_usage, "critical,keyCertSign,cRLSign"}};
  else
    extensions = {{NID_basic_constraints, "CA:FALSE"}, {NID_subject_alt_name, "IP:127.0.0.1"}};
  for (auto [nid, value] : extensions) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    X509_add_ext(c.cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes last because the signature covers every field and extension set above.
  X509_sign(c.cert, issuer != nullptr ? issuer->key : c.key, EVP_sha256());
  return c;
}

// A registrar over TLS on 127.0.0.1: one connection, every REGISTER answered
// 200. It asks for the client's certificate and records its common name.
class TlsRegistrar {
 public:
  explicit TlsRegistrar(const TestCertificate& server) {
    // Process-wide: writing to a connection the client has closed then returns an error instead of
    // killing the test.
    std::signal(SIGPIPE, SIG_IGN);
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, server.cert);
    SSL_CTX_use_PrivateKey(ctx_, server.key);
    // Requests a client certificate and accepts whatever chain arrives, so the name can be
    // recorded without a CA loaded here. A client that sends none still completes the handshake.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, [](int, X509_STORE_CTX*) { return 1; });
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, since serve() uses ctx_ and fd_ at once.
    thread_ = std::thread([this] { serve(); });
  }
  ~TlsRegistrar() {
    // The flag is set before the join so both loops end, at the latest after their 100 ms poll.
    // The descriptor and context are released only once the thread has stopped using them.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
    SSL_CTX_free(ctx_);
  }
  std::uint16_t port() const { return port_; }
  std::string client_common_name() const {
    std::lock_guard lock(mutex_);
    return client_cn_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, c);
      if (SSL_accept(ssl) == 1) {
        if (X509* peer = SSL_get1_peer_certificate(ssl)) {
          char cn[256] = {};
          X509_NAME_get_text_by_NID(X509_get_subject_name(peer), NID_commonName, cn, sizeof cn);
          std::lock_guard lock(mutex_);
          // Stored before any REGISTER is answered, so a client holding its 200 can rely on
          // client_common_name(). A later connection without a certificate leaves the earlier name
          // in place.
          client_cn_ = cn;
          X509_free(peer);
        }
        answer_registers(ssl, c);
      }
      SSL_free(ssl);
      ::close(c);
    }
  }

  void answer_registers(SSL* ssl, int fd) {
    std::string buffer;
    char chunk[4096];
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      // Bytes OpenSSL has already decrypted no longer show up in poll, so SSL_pending is checked
      // first to avoid waiting on data already here.
      if (SSL_pending(ssl) == 0 && ::poll(&p, 1, 100) <= 0) continue;
      const int n = SSL_read(ssl, chunk, sizeof chunk);
      if (n <= 0) return;
      buffer.append(chunk, static_cast<std::size_t>(n));
      std::size_t end;
      // One read may hold part of a request or several, so complete heads are cut off the front
      // and the rest waits for more data.
      while ((end = buffer.find("\r\n\r\n")) != std::string::npos) {
        const std::string head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        if (head.rfind("REGISTER ", 0) != 0) continue;
        std::string reply = "SIP/2.0 200 OK\r\n";
        for (const char* name : {"Via:", "From:", "To:", "Call-ID:", "CSeq:"}) {
          // The leading line break makes the name match only at the start of a line. In "REGISTER
          // x\r\nCSeq: 1 REGISTER", at is 10 and the copy starts at 12; the last header has no
          // line break after it, so stop is npos and the copy runs to the end.
          const auto at = head.find(std::string("\r\n") + name);
          if (at == std::string::npos) continue;
          const auto stop = head.find("\r\n", at + 2);
          reply += head.substr(at + 2, stop == std::string::npos ? std::string::npos : stop - at - 2) + "\r\n";
        }
        reply += "Expires: 60\r\nContent-Length: 0\r\n\r\n";
        SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
      }
    }
  }

  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string client_cn_;
  std::thread thread_;
};

}  // namespace cvl::testing_support
