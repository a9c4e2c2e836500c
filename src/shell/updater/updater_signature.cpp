/*
 * Checks a package file in one chain: the file is hashed in pieces, the hex digest goes into a
 * fixed text with the version and target, and the Ed25519 signature is verified over that text.
 * The public key is parsed from its setting on each call of verify_update_package. Refusals come
 * back as error results, and the OpenSSL objects have owners that free them on early returns.
 */
#include "shell/updater/updater_signature.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <fstream>
#include <utility>

#include "common/text.hpp"
#include "shell/base64.hpp"

namespace cvl {

namespace {

std::string to_hex(const unsigned char* data, std::size_t n) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out += hex[data[i] >> 4];
    // The high half comes first: byte 0xAF gives "a" (10) and then "f" (15).
    out += hex[data[i] & 15];
  }
  return out;
}

// Settings and manifests may carry surrounding white space.
Result<std::string> decode_base64(std::string_view text) {
  auto bytes = base64_decode(trim_ascii(text));
  if (!bytes) return error("invalid Base64 text");
  return std::move(*bytes);
}

}  // namespace

Result<std::string> sha256_file_hex(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return error("cannot read " + file.string());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return error("SHA-256 is not available");
  std::array<char, 64 * 1024> buf{};
  while (in) {
    // The last read is usually short and ends the loop, so gcount tells how many bytes are real. A
    // file of 70000 bytes gives 65536 and then 4464.
    in.read(buf.data(), buf.size());
    auto got = in.gcount();
    if (got > 0) EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<std::size_t>(got));
  }
  // Reaching the end sets the eof and fail flags but not bad, so a normal end passes here.
  if (in.bad()) return error("cannot read " + file.string());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &len);
  return to_hex(digest, len);
}

// Signer and verifier must build the same bytes, down to the final newline; changing a label, the
// order or the spacing makes existing signatures fail.
std::string update_statement(std::string_view version, std::string_view target, std::string_view sha256_hex) {
  std::string s = "corvella-update-v1\n";
  s += "version: ";
  s += version;
  s += "\ntarget: ";
  s += target;
  s += "\nsha256: ";
  s += sha256_hex;
  s += "\n";
  return s;
}

// Copies of an UpdateKey share one Holder, and the last copy frees the OpenSSL key.
struct UpdateKey::Holder {
  EVP_PKEY* key = nullptr;
  ~Holder() { EVP_PKEY_free(key); }
};

Result<UpdateKey> UpdateKey::from_setting(std::string_view base64_pem) {
  auto pem = decode_base64(base64_pem);
  if (!pem) return error("invalid update public key: not Base64");
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem->data(), static_cast<int>(pem->size())), &BIO_free);
  if (!bio) return error("invalid update public key");
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
  if (key == nullptr) return error("invalid update public key: not a PEM public key");
  UpdateKey out;
  out.key_ = std::make_shared<Holder>();
  // The holder owns the key before its type is checked, so a refused key, such as an RSA one, is
  // freed on the return below.
  out.key_->key = key;
  if (EVP_PKEY_id(key) != EVP_PKEY_ED25519) return error("invalid update public key: not an Ed25519 key");
  return out;
}

Status UpdateKey::verify(std::string_view message, std::string_view signature_base64) const {
  if (trim_ascii(signature_base64).empty()) return error("the update has no signature");
  auto signature = decode_base64(signature_base64);
  if (!signature || signature->size() != 64) return error("invalid update signature");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // The digest argument stays null because Ed25519 hashes the message itself.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key_->key) != 1)
    return error("update signature verification failed");
  int rc = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size());
  // 0 means a mismatch and a negative value an error, so testing for non-zero would accept errors.
  if (rc != 1) return error("update signature verification failed");
  return ok_status();
}

Status verify_update_package(const std::filesystem::path& file, std::string_view version, std::string_view target,
                             std::string_view signature_base64, std::string_view public_key_setting) {
  // Key and signature presence are checked first, so the whole file is read only when there is
  // something to check it with.
  CVL_TRY(key, UpdateKey::from_setting(public_key_setting));
  if (trim_ascii(signature_base64).empty()) return error("the update has no signature");
  CVL_TRY(digest, sha256_file_hex(file));
  return key.verify(update_statement(version, target, digest), signature_base64);
}

}  // namespace cvl
