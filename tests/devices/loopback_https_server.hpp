// Test fixture: an HTTPS/1.1 server on 127.0.0.1 and a free port, with a
// self-signed certificate made at start (for 127.0.0.1 and localhost) and
// written to a CA bundle file that clients pass as their trust store. Each
// connection carries one request; the handler answers, optionally after a
// delay. Requests are recorded. Stops and joins its threads on destruction.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_http_server.hpp"

namespace cvl::test {

using testing_support::CannedResponse;
using testing_support::RecordedRequest;

// One thread accepts connections and starts a worker thread for each, which runs the TLS
// handshake, reads the request, records it, calls the handler and closes. The mutex guards the
// stop flag, the worker list and the recorded requests. The context, certificate, key and handler
// are set before the first thread starts and only read by the threads after that.
class LoopbackHttpsServer {
 public:
  using Handler = std::function<CannedResponse(const RecordedRequest&)>;

  // The acceptor thread starts last because it uses the listening socket and the TLS context at
  // once. The ignored SIGPIPE is a process-wide setting and stays in force after the server is
  // gone.
  explicit LoopbackHttpsServer(Handler handler) : handler_(std::move(handler)) {
    // A client that gave up closes its end; writing to it must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    make_certificate();
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, cert_);
    SSL_CTX_use_PrivateKey(ctx_, key_);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Zero-initialising leaves the port at 0, which makes the kernel pick a free one; getsockname
    // then reads back which port it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 64);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~LoopbackHttpsServer() {
    {
      // The flag is set before the socket is shut down, so the accept call that fails because of
      // it already finds the flag and ends its loop.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    // Wakes workers that sit in a response delay, so destruction doesn't have to wait for the
    // delay to run out.
    wake_.notify_all();
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // The acceptor must end first: it alone adds workers, so after this join the list can be
    // walked without the lock.
    acceptor_.join();
    for (auto& t : workers_) t.join();
    // Freed only after all workers are joined, since each builds its TLS session from this
    // context. The context holds its own references to the certificate and key, so the fixture's
    // are released separately.
    SSL_CTX_free(ctx_);
    X509_free(cert_);
    EVP_PKEY_free(key_);
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, which matters in a
    // destructor.
    std::filesystem::remove_all(dir_, ec);
  }

  // The threads capture this, so the object must stay at one address.
  LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
  LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

  // "127.0.0.1:PORT"
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string base_url() const { return "https://" + host(); }
  // The PEM file holding the server's certificate.
  std::string ca_bundle() const { return (dir_ / "ca.pem").string(); }

  // Returns a copy made under the lock, so a test can inspect it while workers go on recording.
  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<RecordedRequest> requests_to(const std::string& path_prefix) const {
    std::vector<RecordedRequest> out;
    // Works on the copy from requests(), so the lock isn't held during filtering. The rfind with
    // position 0 tests for a prefix only; an empty prefix matches every request.
    for (auto& r : requests())
      if (r.target.rfind(path_prefix, 0) == 0) out.push_back(r);
    return out;
  }

 private:
  void make_certificate() {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    // The stored version number counts from zero, so 2 means X.509 v3, the version that allows the
    // extensions added below.
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    // Valid from one minute ago to one hour ahead, counted from the moment of creation.
    X509_gmtime_adj(X509_getm_notBefore(cert_), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name, as a self-signed certificate needs.
    X509_set_issuer_name(cert_, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert_, cert_, nullptr, nullptr, 0);
    // Clients match the address they connect to against the alternative names, where an IP address
    // needs its own IP entry. CA:TRUE lets the same certificate serve as the trust anchor in the
    // bundle.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
      // X509_add_ext stores a copy, so the extension is still owned here and has to be freed.
      X509_add_ext(cert_, ext, -1);
      X509_EXTENSION_free(ext);
    }
    // The signature covers the names, dates, key and extensions, so it has to come after all of
    // them are set.
    X509_sign(cert_, key_, EVP_sha256());
    // A writable array, because mkdtemp replaces the X characters in place with the name it made.
    char tmpl[] = "/tmp/cvl-https-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    FILE* f = std::fopen(ca_bundle().c_str(), "w");
    if (f == nullptr) throw std::runtime_error("cannot write the CA bundle");
    PEM_write_X509(f, cert_);
    std::fclose(f);
  }

  void accept_loop() {
    for (;;) {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        std::lock_guard lock(mutex_);
        // A failed accept ends the loop only when the server is stopping; after any other failure
        // it tries again.
        if (stopping_) return;
        continue;
      }
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, c] { serve(c); });
    }
  }

  void serve(int c) {
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, c);
    // A client that doesn't trust the certificate typically fails here, so its attempt leaves no
    // recorded request.
    if (SSL_accept(ssl) <= 0) {
      SSL_free(ssl);
      ::close(c);
      return;
    }
    std::string data;
    char buf[4096];
    std::size_t header_end;
    // A read may end anywhere, even inside the blank line that closes the headers, so the whole
    // buffer is searched again after each one. A client that closes before that point is dropped
    // unrecorded.
    while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
      int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) return finish(ssl, c);
      data.append(buf, static_cast<std::size_t>(n));
    }
    RecordedRequest req;
    std::string head = data.substr(0, header_end);
    std::size_t line_end = head.find("\r\n");
    std::string request_line = head.substr(0, line_end);
    auto sp1 = request_line.find(' ');
    auto sp2 = request_line.find(' ', sp1 + 1);
    req.method = request_line.substr(0, sp1);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from
    // position 4, "/a".
    req.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
    // Without any header line there is no line break in head, and starting at its end skips the
    // loop.
    std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      auto end = head.find("\r\n", pos);
      // The last header line has no line break of its own, because head was cut just before the
      // blank line.
      if (end == std::string::npos) end = head.size();
      std::string line = head.substr(pos, end - pos);
      auto colon = line.find(':');
      if (colon != std::string::npos) {
        std::string key = line.substr(0, colon);
        // Names are stored in lower case, so lookups don't depend on how the client wrote them. A
        // repeated header keeps its last value.
        for (auto& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        req.headers[key] = value;
      }
      pos = end + 2;
    }
    std::size_t length = req.has_header("content-length") ? std::stoul(req.header("content-length")) : 0;
    // The reads above may already have taken in part or all of the body; only the remainder is
    // read below. If the client closes early, the request is recorded with the shorter body.
    req.body = data.substr(header_end + 4);
    while (req.body.size() < length) {
      int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) break;
      req.body.append(buf, static_cast<std::size_t>(n));
    }
    {
      // Recorded before the handler runs, so a test sees the request even if the client gives up
      // during the delay. The lock is released first, so a handler may call requests(), and
      // handlers for different connections can run at the same time.
      std::lock_guard lock(mutex_);
      requests_.push_back(req);
    }
    CannedResponse res = handler_(req);
    if (res.delay.count() > 0) {
      std::unique_lock lock(mutex_);
      // Releases the mutex while waiting, so other connections proceed. If the server stops in the
      // meantime, the connection is closed without a response.
      wake_.wait_for(lock, res.delay, [this] { return stopping_; });
      if (stopping_) {
        lock.unlock();
        return finish(ssl, c);
      }
    }
    std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + res.reason + "\r\n";
    for (const auto& [k, v] : res.headers) out += k + ": " + v + "\r\n";
    // Length and connection headers are added here, so handlers don't need to supply them.
    out += "Content-Length: " + std::to_string(res.body.size()) + "\r\nConnection: close\r\n\r\n" + res.body;
    SSL_write(ssl, out.data(), static_cast<int>(out.size()));
    finish(ssl, c);
  }

  static void finish(SSL* ssl, int c) {
    // Sends the TLS close notice without waiting for the client's. SSL_set_fd leaves ownership of
    // the socket with the caller, so it is closed separately.
    SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(c);
  }

  Handler handler_;
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  SSL_CTX* ctx_ = nullptr;
  std::filesystem::path dir_;
  int fd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace cvl::test
