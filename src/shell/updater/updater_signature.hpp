// Checking that an update package comes from the maker. The public key
// setting is Base64 of the PEM text of an Ed25519 public key (152 characters).
// The maker signs, with Ed25519, a short statement that names the package:
//
//   "corvella-update-v1\n"
//   "version: " <version> "\n"
//   "target: " <target> "\n"
//   "sha256: " <lower-case hex SHA-256 of the package bytes> "\n"
//
// and publishes Base64 of the raw 64-byte signature in the manifest. Binding
// version and target to the bytes means an old signed package cannot be
// passed off as a newer version or as another platform's package.
// scripts/sign-update.sh produces such a signature with the openssl tool.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace cvl {

// Lower-case hex SHA-256 of a file's content, read in pieces.
Result<std::string> sha256_file_hex(const std::filesystem::path& file);

// The statement that is signed for a package.
std::string update_statement(std::string_view version, std::string_view target, std::string_view sha256_hex);

class UpdateKey {
 public:
  // From the key setting; a text that is not an Ed25519 public key is refused.
  static Result<UpdateKey> from_setting(std::string_view base64_pem);

  // Success only when `signature_base64` is a valid signature of `message`.
  Status verify(std::string_view message, std::string_view signature_base64) const;

 private:
  struct Holder;
  std::shared_ptr<Holder> key_;
};

// Checks a package file against its manifest signature: the statement for
// `version`, `target` and the file's digest must carry a valid signature.
Status verify_update_package(const std::filesystem::path& file, std::string_view version, std::string_view target,
                             std::string_view signature_base64, std::string_view public_key_setting);

}  // namespace cvl
