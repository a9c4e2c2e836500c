/*
 * Installs a package staged by an earlier run, once its record, version, target and signature have
 * been checked again. On Windows it starts the installer and ends the process; elsewhere it copies
 * the package over the executable and runs that anew. A refused or outdated package is cleared
 * away, while a failed replacement leaves it for the next start. Ending and restarting go through
 * hooks with defaults here, and the outcome is returned only if they return.
 */
#include "shell/updater/updater_apply.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "common/ids.hpp"
#include "common/log.hpp"
#include "common/platform.hpp"
#include "common/process.hpp"
#include "common/text.hpp"
#include "platform/executable_location.hpp"
#include "shell/updater/updater_signature.hpp"

namespace cvl {

namespace {

namespace fs = std::filesystem;

// std::_Exit runs no destructors or exit handlers and may leave stdio buffers unwritten, hence the
// two flushes before it.
void default_exit(int code) {
  log_flush();
  std::fflush(nullptr);
  std::_Exit(code);
}

void default_exec(const fs::path& exe, const std::vector<std::string>& args) {
  // execv wants mutable, null-terminated pointers, so they point into this copy, which must stay
  // unchanged until the call.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A successful execv discards whatever is still buffered in memory, so everything is flushed
  // first.
  log_flush();
  std::fflush(nullptr);
  ::execv(exe.c_str(), argv.data());
  // The old program goes on; the next start runs the new file.
  log_err(std::string("⚠️ could not start the updated program: ") + std::strerror(errno));
}

// Copies `from` into a new file beside `exe` and renames it over `exe`.
Status replace_executable(const fs::path& from, const fs::path& exe) {
  fs::path temp = exe.parent_path() / ("." + exe.filename().string() + ".update-" + random_hex(6));
  // O_EXCL makes the open fail if the name already exists, so an existing file is never
  // overwritten.
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0755);
  if (out < 0) return error(exe.parent_path().string() + " is not writable: " + std::strerror(errno));
  std::ifstream in(from, std::ios::binary);
  char buf[64 * 1024];
  bool ok = static_cast<bool>(in);
  while (ok && in) {
    in.read(buf, sizeof buf);
    // The last read comes up short and sets the stream's fail state, but gcount still tells how
    // much arrived. A file of 100,000 bytes is written as 65,536 and then 34,464.
    std::string_view piece(buf, static_cast<std::size_t>(in.gcount()));
    while (ok && !piece.empty()) {
      // write may take only part of the piece, so the loop advances by what was accepted. An
      // interrupted call is repeated; a result of 0 counts as failure.
      ssize_t n = ::write(out, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) piece.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // fchmod sets the mode regardless of the umask, and fsync puts the data on disk before the
  // rename makes it the program.
  ok = ok && !in.bad() && ::fchmod(out, 0755) == 0 && ::fsync(out) == 0;
  // Saved now because close and remove can change errno.
  std::string cause = std::strerror(errno);
  // close stands on the left so that it runs even when `ok` is already false.
  ok = ::close(out) == 0 && ok;
  std::error_code ec;
  if (!ok) {
    fs::remove(temp, ec);
    return error("cannot write " + temp.string() + ": " + cause);
  }
  fs::rename(temp, exe, ec);
  if (ec) {
    std::error_code rm;
    fs::remove(temp, rm);
    return error("cannot replace " + exe.string() + ": " + ec.message());
  }
  return ok_status();
}

}  // namespace

// The extension is compared in lower case, so `package-Setup.MSI` also goes to msiexec.
std::vector<std::string> windows_installer_argv(const fs::path& package) {
  if (ends_with(ascii_lower(package.filename().string()), ".msi"))
    return {"msiexec", "/i", package.string(), "/passive", "AUTOLAUNCHAPP=True"};
  return {package.string(), "/P"};
}

ApplyOutcome apply_staged_update(const UpdaterSettings& settings, ApplyHooks hooks) {
  const fs::path& dir = settings.staging_dir;
  auto record = read_staged_record(dir);
  if (!record) {
    log_err("❌ staged update refused: " + record.error());
    clear_staging(dir);
    return ApplyOutcome::refused;
  }
  if (!*record) {
    // Leftovers of an interrupted download, or of an installer that has run.
    clear_staging(dir);
    return ApplyOutcome::nothing;
  }
  const StagedRecord& r = **record;
  if (!is_newer_version(r.version, settings.current_version)) {
    clear_staging(dir);
    return ApplyOutcome::nothing;
  }
  fs::path package = dir / r.file;
  // Starts out as a refusal and is replaced only when the targets match, so a package for another
  // target fails without its signature being looked at.
  Status verified = error("the update was staged for " + r.target);
  if (r.target == settings.target)
    verified = verify_update_package(package, r.version, r.target, r.signature, settings.public_key);
  if (!verified) {
    log_err("❌ staged update " + r.version + " refused: " + verified.error());
    clear_staging(dir);
    return ApplyOutcome::refused;
  }

  if (current_platform() == Platform::windows) {
    auto argv = windows_installer_argv(package);
    if (argv[0] != "msiexec") {
      std::error_code ec;
      fs::permissions(package, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    // The record goes first: an installer that fails must not run again at
    // every start. The package stays for the installer to read.
    std::error_code ec;
    fs::remove(staged_record_path(dir), ec);
    auto started = spawn_detached(argv);
    if (!started) {
      log_err("❌ update " + r.version + " not installed: " + started.error());
      // The record is already gone, so this package could not be tried again.
      clear_staging(dir);
      return ApplyOutcome::not_applied;
    }
    log_out("📦 installing update " + r.version);
    (hooks.exit_process ? hooks.exit_process : default_exit)(0);
    return ApplyOutcome::installer_started;
  }

  fs::path exe = hooks.executable;
  if (exe.empty()) {
    auto current = current_executable_path();
    if (!current) {
      log_err("⚠️ update " + r.version + " not applied: " + current.error());
      return ApplyOutcome::not_applied;
    }
    exe = *current;
  }
  auto replaced = replace_executable(package, exe);
  if (!replaced) {
    log_err("⚠️ update " + r.version + " not applied: " + replaced.error());
    return ApplyOutcome::not_applied;
  }
  // Must happen before the restart, because a successful exec does not come back.
  clear_staging(dir);
  log_out("✅ update " + r.version + " installed");
  std::vector<std::string> argv = hooks.argv.empty() ? current_process_argv() : hooks.argv;
  if (argv.empty()) argv.push_back(exe.string());
  (hooks.exec_program ? hooks.exec_program : default_exec)(exe, argv);
  return ApplyOutcome::replaced;
}

}  // namespace cvl
