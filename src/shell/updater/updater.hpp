// The shell's updater, driven by the page: `check` asks the update endpoints
// in order (a failing one falls back to the next; 204 or a version that is
// not newer means up to date), and `install` downloads the offered package,
// checks its signature and stages it for the next start (updater_apply.hpp
// installs it then). Nothing partial is ever staged: the download goes to a
// private temporary file in the staging folder and is renamed into place
// only once its signature holds.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "shell/updater/updater_manifest.hpp"

namespace cvl {

// The built-in update signature public key (Base64 of the PEM text).
extern const char* const kDefaultUpdatePublicKey;

struct UpdaterSettings {
  // Endpoint URL templates, tried in order (see expand_endpoint).
  std::vector<std::string> endpoints;
  // Base64 of the PEM text of the Ed25519 public key.
  std::string public_key;
  std::string current_version;
  std::string target;
  // Holds the staged package and its record ("pending.json").
  std::filesystem::path staging_dir;
  std::chrono::milliseconds check_timeout{30'000};
  std::chrono::milliseconds download_timeout{1'800'000};
  std::uint64_t max_package_bytes = 1ull << 30;
  // CA bundle for TLS peers; empty: the process default.
  std::string ca_bundle;
};

// Endpoints on cloud_host() then second_update_host(), the key from
// CVL_UPDATE_PUBLIC_KEY (else the built-in one), the running version and
// target, and app_data_dir()/"updater".
UpdaterSettings default_updater_settings();

// One status event for the page: "PENDING", "DOWNLOADING" (with the piece's
// length and the announced total, when known), "DONE", "ERROR" (with the
// error text) or "UPTODATE".
struct UpdateStatus {
  std::string event;
  std::uint64_t chunk_length = 0;
  std::optional<std::uint64_t> content_length;
  std::string error;
};
using UpdateStatusSink = std::function<void(const UpdateStatus&)>;

struct UpdateCheck {
  bool should_update = false;
  std::optional<UpdateManifest> manifest;  // set when should_update
};

struct StagedUpdate {
  std::string version;
  std::filesystem::path package;
};

// The staging record: which package waits and what it must verify against.
struct StagedRecord {
  std::string version;
  std::string target;
  std::string file;  // a plain file name inside the staging folder
  std::string signature;
};
std::filesystem::path staged_record_path(const std::filesystem::path& staging_dir);
// The record, nullopt when none is staged, or an error for an unreadable one.
Result<std::optional<StagedRecord>> read_staged_record(const std::filesystem::path& staging_dir);
// Removes the record, staged packages and leftover partial downloads.
void clear_staging(const std::filesystem::path& staging_dir);

class Updater {
 public:
  explicit Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

  const UpdaterSettings& settings() const { return settings_; }

  // Asks the endpoints. Sends "UPTODATE" when there is nothing newer and
  // "ERROR" when no endpoint answered usefully. Blocks (network).
  Result<UpdateCheck> check(const UpdateStatusSink& status = {});

  // Downloads, verifies and stages the update of the last check (checking
  // first when there is none). nullopt when there is nothing newer. Only one
  // install runs at a time. Blocks (network, disk).
  Result<std::optional<StagedUpdate>> install(const UpdateStatusSink& status = {});

 private:
  Result<UpdateCheck> check_endpoints();
  Result<StagedUpdate> download_and_stage(const UpdateManifest& manifest, const UpdateStatusSink& status);

  UpdaterSettings settings_;
  std::mutex mutex_;  // guards offered_
  std::optional<UpdateManifest> offered_;
  std::mutex install_mutex_;
};

}  // namespace cvl
