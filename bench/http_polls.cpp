// Benchmark: the page's cloud polls as the host's HTTP client sends them, one
// after another to the same origin, against a loopback server that keeps its
// connections open as a cloud host does. Over TLS the trust store is the
// system's CA bundle with the server's own certificate added, so a request
// that starts afresh pays for reading the whole bundle, as a station's does.
// Time and CPU are the calling thread's (the client); the server runs on its
// own threads.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/http_client.hpp"

namespace {

// A self-signed certificate for 127.0.0.1, its key and the CA file that trusts it.
struct Certificate {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  std::filesystem::path dir;

  Certificate() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (const char* ext_text : {"IP:127.0.0.1", "CA:TRUE"}) {
      const int nid = ext_text[0] == 'I' ? NID_subject_alt_name : NID_basic_constraints;
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, ext_text);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    char tmpl[] = "/tmp/cvl-bench-https-XXXXXX";
    dir = ::mkdtemp(tmpl);
    std::ofstream bundle(ca_bundle(), std::ios::binary);
    std::ifstream system("/etc/ssl/certs/ca-certificates.crt", std::ios::binary);
    bundle << system.rdbuf();
    bundle.close();
    FILE* f = std::fopen(ca_bundle().c_str(), "a");
    if (f == nullptr) throw std::runtime_error("cannot write the CA bundle");
    PEM_write_X509(f, cert);
    std::fclose(f);
  }
  ~Certificate() {
    X509_free(cert);
    EVP_PKEY_free(key);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string ca_bundle() const { return (dir / "ca.pem").string(); }
};

// Answers every request on a connection with the same JSON body, keeping the
// connection open for the next one.
class KeepAliveServer {
 public:
  KeepAliveServer(bool tls, std::size_t body_size) : body_(make_body(body_size)) {
    std::signal(SIGPIPE, SIG_IGN);
    if (tls) {
      certificate_ = std::make_unique<Certificate>();
      ctx_ = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate(ctx_, certificate_->cert);
      SSL_CTX_use_PrivateKey(ctx_, certificate_->key);
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 64) != 0)
      throw std::runtime_error("cannot listen on loopback");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~KeepAliveServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    acceptor_.join();
    {
      std::lock_guard lock(mutex_);
      for (int c : open_) ::shutdown(c, SHUT_RDWR);
    }
    for (auto& w : workers_) w.join();
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
  }

  std::string url() const {
    return std::string(ctx_ != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
           "/api/tables?tenantId=demo";
  }
  std::string ca_bundle() const { return certificate_ ? certificate_->ca_bundle() : std::string(); }
  int connections() const { return connections_; }

 private:
  static std::string make_body(std::size_t size) {
    std::string body = "[";
    while (body.size() + 40 < size) body += R"({"id":"t-12","name":"Table 12","seats":4},)";
    body += R"({"id":"t-0"}])";
    return body;
  }

  void accept_loop() {
    while (!stopping_) {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      ++connections_;
      std::lock_guard lock(mutex_);
      open_.push_back(c);
      workers_.emplace_back([this, c] { serve(c); });
    }
  }

  void serve(int c) {
    SSL* ssl = nullptr;
    if (ctx_ != nullptr) {
      ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, c);
      if (SSL_accept(ssl) <= 0) {
        SSL_free(ssl);
        return;
      }
    }
    auto receive = [&](char* buf, int n) { return ssl != nullptr ? SSL_read(ssl, buf, n) : ::recv(c, buf, n, 0); };
    auto send = [&](const std::string& s) {
      return ssl != nullptr ? SSL_write(ssl, s.data(), static_cast<int>(s.size())) > 0
                            : ::send(c, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
    };
    const std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body_.size()) +
        "\r\n\r\n" + body_;
    std::string data;
    char buf[8192];
    for (;;) {
      auto end = data.find("\r\n\r\n");
      if (end == std::string::npos) {
        auto n = receive(buf, sizeof buf);
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      data.erase(0, end + 4);
      if (!send(answer)) break;
    }
    if (ssl != nullptr) {
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
  }

  std::string body_;
  std::unique_ptr<Certificate> certificate_;
  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<int> open_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// One poll as the page asks for it: a GET with the page's headers, a 4 kB answer.
void run_polls(benchmark::State& state, bool tls) {
  KeepAliveServer server(tls, 4096);
  cvl::HttpRequest request;
  request.url = server.url();
  request.ca_bundle = server.ca_bundle();
  request.max_redirects = 0;
  request.total_timeout = std::chrono::seconds(15);
  request.headers = {{"Authorization", "Bearer bench-token"}, {"X-Tenant-Id", "demo"}, {"X-Cvl-Client", "full"}};
  for (auto _ : state) {
    auto response = cvl::http_send(request);
    if (!response || response->status != 200) {
      state.SkipWithError(response ? "unexpected status" : response.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(response->body.data());
  }
  state.counters["connections"] = server.connections();
}

void BM_SequentialPolls_Http(benchmark::State& state) { run_polls(state, false); }
void BM_SequentialPolls_Https(benchmark::State& state) { run_polls(state, true); }
// Fixed counts: a client that connects afresh each time leaves a port in
// TIME_WAIT per request, and loopback has about 28,000 of them.
BENCHMARK(BM_SequentialPolls_Http)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_SequentialPolls_Https)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
