/*
 * Asks the update endpoints for a newer version, downloads its package and leaves it verified in
 * the staging folder beside a small JSON record. A check keeps the offered manifest under a mutex;
 * an install takes that offer, or asks the endpoints itself when there is none, and hands it to
 * the download step. The bytes go to a randomly named temporary file, pass the signature check and
 * only then get the package name, with the record written last. The record is what marks a package
 * as staged, so replacing a package starts by removing the record.
 */
#include "shell/updater/updater.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "common/app_paths.hpp"
#include "common/http_client.hpp"
#include "common/ids.hpp"
#include "common/json_reader.hpp"
#include "common/log.hpp"
#include "common/partial_file.hpp"
#include "common/service_hosts.hpp"
#include "common/text.hpp"
#include "shell/updater/updater_signature.hpp"

namespace cvl {

// Public half of the maker's update signing key.
const char* const kDefaultUpdatePublicKey =
    "LS0tLS1CRUdJTiBQVUJMSUMgS0VZLS0tLS0KTUNvd0JRWURLMlZ3QXlFQUhGNEdIWEFoaEI4K1VvdTVkSFBGYUhpSWdBSi9ienVlL0J1N01zT2"
    "RRSHc9Ci0tLS0tRU5EIFBVQkxJQyBLRVktLS0tLQo=";

namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordName = "pending.json";
// These prefixes tell the folder's files apart. clear_staging deletes only names that begin with
// one of them, besides the record, so a new kind of staging file has to be added there too.
constexpr std::string_view kPackagePrefix = "package-";
constexpr std::string_view kPartialPrefix = ".download-";
constexpr std::string_view kRecordTempPrefix = ".record-";

// The last path segment of the package URL, reduced to a safe file name; it
// keeps the extension that tells the installer kind.
std::string package_file_name(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  auto slash = path.find_last_of('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string name;
  for (char c : last) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    name += ok ? c : '_';
  }
  // The end of the name is kept, not its start, because windows_installer_argv chooses the command
  // by the extension. Leading dots are stripped after the cut, since the cut may bring one to the
  // front.
  if (name.size() > 100) name = name.substr(name.size() - 100);
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  // Reached for a URL that ends in a slash or whose last segment is only dots; the file is then
  // `package-update`.
  if (name.empty()) name = "update";
  return std::string(kPackagePrefix) + name;
}

// Callers may pass no sink, and calling an empty std::function would throw.
void emit(const UpdateStatusSink& sink, const UpdateStatus& status) {
  if (sink) sink(status);
}

UpdateStatus status_event(std::string event, std::string error_text = {}) {
  UpdateStatus s;
  s.event = std::move(event);
  s.error = std::move(error_text);
  return s;
}

// The staging folder's files are put in place by rename; this names the step
// that failed.
Status staged_as(PartialFile& file, const fs::path& target) {
  auto renamed = file.rename_to(target);
  if (!renamed) return error("cannot stage the update: " + renamed.error());
  return ok_status();
}

// The record is written under a temporary name and renamed to its final one, so a half-written
// record never carries the name that read_staged_record looks for. The four keys here must stay
// the same as those it requires.
Status write_record(const fs::path& dir, const StagedRecord& record) {
  json j = json::object();
  j["version"] = record.version;
  j["target"] = record.target;
  j["file"] = record.file;
  j["signature"] = record.signature;
  PartialFile temp(dir / (std::string(kRecordTempPrefix) + random_hex(8)));
  CVL_TRY(opened, temp.open());
  (void)opened;
  if (!temp.write(j.dump())) return error("cannot write the update record");
  CVL_TRY(done, temp.finish());
  (void)done;
  return staged_as(temp, staged_record_path(dir));
}

}  // namespace

UpdaterSettings default_updater_settings() {
  UpdaterSettings s;
  s.endpoints = {endpoint_template_for_host(cloud_host()), endpoint_template_for_host(second_update_host())};
  const char* key = std::getenv("CVL_UPDATE_PUBLIC_KEY");
  // A variable that is unset, empty or only white space selects the built-in key.
  s.public_key = key != nullptr && !trim_ascii(key).empty() ? std::string(trim_ascii(key)) : kDefaultUpdatePublicKey;
  s.current_version = std::string(kAppVersion);
  s.target = update_target();
  s.staging_dir = app_data_dir() / "updater";
  return s;
}

fs::path staged_record_path(const fs::path& staging_dir) { return staging_dir / kRecordName; }

// An absent record is a normal result (nullopt), while one that cannot be parsed or lacks a field
// is an error. apply_staged_update depends on the difference: it reports the first as nothing
// staged and the second as refused.
Result<std::optional<StagedRecord>> read_staged_record(const fs::path& staging_dir) {
  std::error_code ec;
  auto path = staged_record_path(staging_dir);
  if (!fs::is_regular_file(path, ec)) return std::optional<StagedRecord>();
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto parsed = parse_json_text(text);
  if (!parsed || !parsed->is_object()) return error("unreadable update record");
  StagedRecord r;
  // Each pair ties a key to the member of `r` it fills. All four must be present as strings; other
  // keys in the record are ignored.
  for (auto [key, field] : {std::pair{"version", &r.version}, std::pair{"target", &r.target},
                            std::pair{"file", &r.file}, std::pair{"signature", &r.signature}}) {
    auto it = parsed->find(key);
    if (it == parsed->end() || !it->is_string()) return error("unreadable update record");
    *field = it->get<std::string>();
  }
  // The record names a file of the staging folder, never a path elsewhere.
  if (!starts_with(r.file, kPackagePrefix) || r.file.find('/') != std::string::npos ||
      r.file.find('\\') != std::string::npos || r.file.find("..") != std::string::npos)
    return error("unreadable update record");
  return std::optional<StagedRecord>(std::move(r));
}

// The record is removed before the packages, so an interruption halfway leaves packages without a
// record, which count as not staged. Failures are ignored, and files with other names stay.
void clear_staging(const fs::path& staging_dir) {
  std::error_code ec;
  fs::remove(staged_record_path(staging_dir), ec);
  for (auto it = fs::directory_iterator(staging_dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (starts_with(name, kPackagePrefix) || starts_with(name, kPartialPrefix) ||
        starts_with(name, kRecordTempPrefix)) {
      // A separate error code, because the loop condition tests `ec`: one file that cannot be
      // deleted must not stop the removal of the others.
      std::error_code rm;
      fs::remove(it->path(), rm);
    }
  }
}

// The first endpoint that gives a usable answer ends the search, and "nothing newer" is such an
// answer, so later endpoints are asked only after a failure. When all fail, their error texts are
// joined with "; ".
Result<UpdateCheck> Updater::check_endpoints() {
  if (settings_.endpoints.empty()) return error("update check failed: no update endpoints");
  std::string failures;
  for (const auto& tmpl : settings_.endpoints) {
    std::string url = expand_endpoint(tmpl, settings_.target, settings_.current_version);
    // A lambda, so that an early return ends only this endpoint's attempt and the loop can go on
    // to the next.
    auto attempt = [&]() -> Result<UpdateCheck> {
      if (!is_allowed_update_url(url)) return error("refused endpoint (https only)");
      HttpRequest req;
      req.url = url;
      req.headers = {{"Accept", "application/json"}};
      // Connecting may take at most 10 seconds, or less when the whole check has less: the default
      // of 30 seconds gives 10, a check time-out of 5 seconds gives 5.
      req.connect_timeout = std::min(settings_.check_timeout, std::chrono::milliseconds(10'000));
      req.total_timeout = settings_.check_timeout;
      // The URL check above covers only this address, so redirects are not followed; a redirect
      // status fails the attempt below like any status other than 200 or 204.
      req.max_redirects = 0;
      req.ca_bundle = settings_.ca_bundle;
      CVL_TRY(response, http_send(req));
      if (response.status == 204) return UpdateCheck{};
      if (response.status != 200) return error("HTTP " + http_status_text(response.status));
      CVL_TRY(manifest, parse_update_manifest(response.body, settings_.target));
      if (!is_newer_version(manifest.version, settings_.current_version)) return UpdateCheck{};
      return UpdateCheck{true, std::move(manifest)};
    };
    auto result = attempt();
    if (result) return result;
    log_err("⚠️ update endpoint " + url + " failed: " + result.error());
    if (!failures.empty()) failures += "; ";
    failures += result.error();
  }
  return error("update check failed: " + failures);
}

Result<UpdateCheck> Updater::check(const UpdateStatusSink& status) {
  auto result = check_endpoints();
  if (!result) {
    emit(status, status_event("ERROR", result.error()));
    return result;
  }
  {
    // The lock is taken only after the network work. An up-to-date answer stores an empty manifest
    // and so withdraws an earlier offer, while a failed check has returned above and leaves that
    // offer in place.
    std::lock_guard lock(mutex_);
    offered_ = result->manifest;
  }
  if (!result->should_update) emit(status, status_event("UPTODATE"));
  return result;
}

// Until the signature has been verified, a failure leaves the previously staged package and its
// record untouched. The caller sends the final "DONE" or "ERROR"; this method sends only the
// progress events.
Result<StagedUpdate> Updater::download_and_stage(const UpdateManifest& manifest, const UpdateStatusSink& status) {
  if (!is_newer_version(manifest.version, settings_.current_version))
    return error("refused update " + manifest.version + ": not newer than the running version " +
                 settings_.current_version);
  // Fail closed before any download: a key or signature that cannot be used
  // means nothing is fetched or staged.
  CVL_TRY(key, UpdateKey::from_setting(settings_.public_key));
  (void)key;
  if (trim_ascii(manifest.signature).empty()) return error("the update has no signature");
  if (!is_allowed_update_url(manifest.url)) return error("refused update package URL (https only): " + manifest.url);

  std::error_code ec;
  fs::create_directories(settings_.staging_dir, ec);
  if (ec) return error("cannot create " + settings_.staging_dir.string() + ": " + ec.message());
  // The temporary file lies in the staging folder itself, so the later rename stays within one
  // directory.
  PartialFile partial(settings_.staging_dir / (std::string(kPartialPrefix) + random_hex(8)));
  CVL_TRY(opened, partial.open());
  (void)opened;

  std::uint64_t received = 0;
  // The sink can only return false to stop the transfer, so it leaves the cause here. It is tested
  // before the response, so that this text wins over the error http_send returns.
  std::string abort_reason;
  HttpRequest req;
  req.url = manifest.url;
  req.connect_timeout = std::chrono::milliseconds(30'000);
  req.total_timeout = settings_.download_timeout;
  req.ca_bundle = settings_.ca_bundle;
  req.body_sink = [&](std::string_view piece, std::int64_t length) {
    // The limit counts the bytes that really arrive, not the announced length. With the default of
    // 1 << 30, a package of exactly 1,073,741,824 bytes passes and one more byte stops the
    // download.
    if (received + piece.size() > settings_.max_package_bytes) {
      abort_reason = "the update package is too large";
      return false;
    }
    if (!partial.write(piece)) {
      abort_reason = "cannot write " + partial.path().string() + ": " + std::strerror(errno);
      return false;
    }
    received += piece.size();
    UpdateStatus s = status_event("DOWNLOADING");
    s.chunk_length = piece.size();
    // A negative length means the total is unknown, and content_length then stays empty.
    if (length >= 0) s.content_length = static_cast<std::uint64_t>(length);
    emit(status, s);
    return true;
  };
  auto response = http_send(req);
  if (!abort_reason.empty()) return error("update download failed: " + abort_reason);
  if (!response) return error("update download failed: " + response.error());
  if (response->status < 200 || response->status > 299)
    return error("update download failed: HTTP " + http_status_text(response->status));
  CVL_TRY(finished, partial.finish());
  (void)finished;

  // The version and target checked here are the same values that go into the record, so the check
  // at the next start repeats this one with equal inputs.
  CVL_TRY(verified, verify_update_package(partial.path(), manifest.version, settings_.target, manifest.signature,
                                          settings_.public_key));
  (void)verified;

  // Only a verified package replaces what was staged before.
  std::string file = package_file_name(manifest.url);
  std::error_code rm;
  // The old record goes before the old packages. If the process dies anywhere up to write_record,
  // no record names a missing or different file, and the next start just clears the leftovers.
  fs::remove(staged_record_path(settings_.staging_dir), rm);
  for (auto it = fs::directory_iterator(settings_.staging_dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    // The verified download still has its `.download-` name, so this loop does not touch it.
    if (starts_with(it->path().filename().string(), kPackagePrefix)) fs::remove(it->path(), rm);
  }
  fs::path package = settings_.staging_dir / file;
  CVL_TRY(renamed, staged_as(partial, package));
  (void)renamed;
  auto recorded = write_record(settings_.staging_dir, {manifest.version, settings_.target, file, manifest.signature});
  if (!recorded) {
    // Without a record the package would never be installed. The earlier update is already gone,
    // so nothing is staged after this failure.
    fs::remove(package, rm);
    return recorded.take_error();
  }
  log_out("📦 update " + manifest.version + " staged; it is installed at the next start");
  return StagedUpdate{manifest.version, package};
}

// A second caller is turned away at once instead of waiting, and gets no status event. The lock is
// held until the method returns, so two installs never clear and fill the staging folder at the
// same time.
Result<std::optional<StagedUpdate>> Updater::install(const UpdateStatusSink& status) {
  std::unique_lock running(install_mutex_, std::try_to_lock);
  if (!running.owns_lock()) return error("an update is already being installed");
  std::optional<UpdateManifest> offered;
  {
    std::lock_guard lock(mutex_);
    // Works on a copy, so a check that runs during the download can change offered_ without
    // affecting this install.
    offered = offered_;
  }
  if (!offered) {
    auto checked = check_endpoints();
    if (!checked) {
      emit(status, status_event("ERROR", checked.error()));
      return checked.take_error();
    }
    if (!checked->should_update) {
      emit(status, status_event("UPTODATE"));
      return std::optional<StagedUpdate>();
    }
    // check_endpoints sets the manifest whenever should_update is true, so `offered` holds a value
    // from here on.
    offered = checked->manifest;
  }
  emit(status, status_event("PENDING"));
  auto staged = download_and_stage(*offered, status);
  if (!staged) {
    log_err("❌ update " + offered->version + " refused: " + staged.error());
    emit(status, status_event("ERROR", staged.error()));
    return staged.take_error();
  }
  emit(status, status_event("DONE"));
  return std::optional<StagedUpdate>(std::move(staged).value());
}

}  // namespace cvl
