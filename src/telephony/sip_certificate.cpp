/*
 * Makes a fresh RSA key with a matching certificate and hands both back as PEM text. The
 * certificate's fields are filled in first and signed afterwards, because the signature covers
 * them; key and certificate then pass through memory BIOs into strings. Key, certificate and BIOs
 * are held by smart pointers, so an early error return frees them.
 */
#include "telephony/sip_certificate.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

namespace cvl {

namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

std::string bio_text(BIO* bio) {
  // The BIO keeps ownership of this buffer, so the bytes are copied out while it still lives.
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

Result<TlsIdentity> make_self_signed_sip_identity() {
  KeyPtr key(EVP_RSA_gen(2048));
  CertPtr cert(X509_new());
  if (!key || !cert) return error("SIP TLS certificate could not be made");
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  // With the top bit clear the serial is a positive DER integer of at most eight bytes; a set bit
  // would need a ninth.
  serial[0] &= 0x7f;
  // X.509 versions count from zero, so 2 means v3.
  X509_set_version(cert.get(), 2);
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(kSipCertificateName), -1,
                             -1, 0);
  X509_set_issuer_name(cert.get(), name);
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return error("SIP TLS certificate could not be made");

  BioPtr key_bio(BIO_new(BIO_s_mem()));
  BioPtr cert_bio(BIO_new(BIO_s_mem()));
  if (PEM_write_bio_PrivateKey(key_bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_X509(cert_bio.get(), cert.get()) != 1)
    return error("SIP TLS certificate could not be made");
  return TlsIdentity{bio_text(key_bio.get()), bio_text(cert_bio.get())};
}

}  // namespace cvl
