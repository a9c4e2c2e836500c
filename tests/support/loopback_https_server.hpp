// Test fixture: the loopback HTTP server over TLS, on 127.0.0.1 and a free
// port, with a self-signed certificate made at start (for 127.0.0.1 and
// localhost) and written to a CA bundle file that clients pass as their
// trust store. Needs OpenSSL::SSL linked into the test program.
#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/loopback_http_server.hpp"

namespace cvl::testing_support {

class TlsTransport : public ServerTransport {
 public:
  TlsTransport() {
    // A client that gave up closes its end; writing to it must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    make_certificate();
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, cert_);
    SSL_CTX_use_PrivateKey(ctx_, key_);
  }
  ~TlsTransport() override {
    SSL_CTX_free(ctx_);
    X509_free(cert_);
    EVP_PKEY_free(key_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TlsTransport(const TlsTransport&) = delete;
  TlsTransport& operator=(const TlsTransport&) = delete;

  // The PEM file holding the server's certificate.
  std::string ca_bundle() const { return (dir_ / "ca.pem").string(); }

  std::string scheme() const override { return "https"; }

  std::unique_ptr<ServerConnection> start(int socket) override {
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, socket);
    if (SSL_accept(ssl) <= 0) {
      SSL_free(ssl);
      ::close(socket);
      return nullptr;
    }
    return std::make_unique<Connection>(ssl, socket);
  }

 private:
  class Connection : public ServerConnection {
   public:
    Connection(SSL* ssl, int socket) : ssl_(ssl), fd_(socket) {}
    ~Connection() override {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
      ::close(fd_);
    }
    long receive(char* data, std::size_t size) override { return SSL_read(ssl_, data, static_cast<int>(size)); }
    void send_all(const std::string& bytes) override { SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())); }

   private:
    SSL* ssl_;
    int fd_;
  };

  void make_certificate() {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert_, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert_, cert_, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
      X509_add_ext(cert_, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert_, key_, EVP_sha256());
    char tmpl[] = "/tmp/cvl-https-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    FILE* f = std::fopen(ca_bundle().c_str(), "w");
    if (f == nullptr) throw std::runtime_error("cannot write the CA bundle");
    PEM_write_X509(f, cert_);
    std::fclose(f);
  }

  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  SSL_CTX* ctx_ = nullptr;
  std::filesystem::path dir_;
};

// The loopback HTTP server in TLS mode.
class LoopbackHttpsServer : public LoopbackHttpServer {
 public:
  explicit LoopbackHttpsServer(Handler handler)
      : LoopbackHttpsServer(std::move(handler), std::make_shared<TlsTransport>()) {}

  std::string ca_bundle() const { return tls_->ca_bundle(); }

 private:
  LoopbackHttpsServer(Handler handler, std::shared_ptr<TlsTransport> tls)
      : LoopbackHttpServer(std::move(handler), "127.0.0.1", tls), tls_(std::move(tls)) {}

  std::shared_ptr<TlsTransport> tls_;
};

}  // namespace cvl::testing_support
