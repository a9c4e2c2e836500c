/*
 * Starts child programs with posix_spawnp, either collecting their output or leaving them to run
 * alone. Both ways go through start, which prepares the descriptors, signals and environment.
 * run_process then feeds the input and reads both outputs in one poll loop, until the pipes close
 * or a time-out kills the group, and reaps the child. spawn_detached connects all three streams to
 * /dev/null and leaves the reaping to a thread.
 */
#include "common/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <thread>

extern char** environ;

namespace cvl {

namespace {

std::vector<std::string> child_environment(const ProcessOptions& options) {
  std::vector<std::string> env;
  std::set<std::string> dropped(options.unset_env.begin(), options.unset_env.end());
  // Names about to be set are dropped from the inherited entries too, so the child does not see an
  // old value beside the new one. A name both unset and set ends up set.
  for (const auto& [k, v] : options.set_env) dropped.insert(k);
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (dropped.count(entry.substr(0, eq)) != 0) continue;
    env.push_back(std::move(entry));
  }
  for (const auto& [k, v] : options.set_env) env.push_back(k + "=" + v);
  return env;
}

// The pointers lead into `items`, which must stay alive and unchanged until the spawn is done. The
// closing null marks the end of the list for exec.
std::vector<char*> c_strings(std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (auto& s : items) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

struct Pipe {
  int fd[2] = {-1, -1};
  // Close-on-exec keeps these descriptors out of other children, where a stray write end would
  // hold back the end of file. The copies that dup2 makes in the child do not carry the flag.
  bool open() { return pipe2(fd, O_CLOEXEC) == 0; }
  // The -1 makes a second call harmless and tells the read loop that this end is finished.
  void close_end(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
  ~Pipe() {
    close_end(0);
    close_end(1);
  }
};

// After a time-out's kill, how long the pipes may stay open before the read
// ends without them (a process that left the group may hold them for ever).
constexpr int kAfterKillMs = 500;

Result<pid_t> start(const std::vector<std::string>& argv, const ProcessOptions& options, Pipe* in, Pipe* out, Pipe* err,
                    bool own_group = false) {
  if (argv.empty()) return error("empty command");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, in->fd[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (out != nullptr)
    posix_spawn_file_actions_adddup2(&actions, out->fd[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (err != nullptr)
    posix_spawn_file_actions_adddup2(&actions, err->fd[1], 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Ignored signals stay ignored across exec, so a child could inherit that for SIGPIPE or
  // SIGCHLD; both go back to their defaults.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // The signal mask is inherited as well, so the child starts with nothing blocked.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (own_group) {
    // Its own group, so that a time-out reaches whatever it started too.
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);

  std::vector<std::string> args(argv);
  auto env = child_environment(options);
  auto c_args = c_strings(args);
  auto c_env = c_strings(env);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0].c_str(), &actions, &attr, c_args.data(), c_env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns its error number, so the text comes from rc and not from errno.
  if (rc != 0) return error(std::strerror(rc));
  return pid;
}

}  // namespace

Result<ProcessOutput> run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  Pipe in;
  Pipe out;
  Pipe err;
  if ((options.input && !in.open()) || !out.open() || !err.open()) return error(std::strerror(errno));
  auto pid = start(argv, options, options.input ? &in : nullptr, &out, &err, /*own_group=*/true);
  if (!pid) return pid.take_error();
  // The child has its own copies of these ends. If the parent kept a write end open, its reads
  // would never reach the end of file.
  in.close_end(0);
  out.close_end(1);
  err.close_end(1);

  ProcessOutput result;
  std::string pending_input = options.input.value_or("");
  std::size_t written = 0;
  if (options.input) {
    // Without this, a large input could block the write while the child waits for its own output
    // to be read, and neither would move.
    fcntl(in.fd[1], F_SETFL, O_NONBLOCK);
    // An empty input still gives the child a pipe, closed at once so that it reads end of file.
    if (pending_input.empty()) in.close_end(1);
  }
  const auto timeout = options.timeout.value_or(kDefaultProcessTimeout);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  bool killed = false;
  char buffer[8192];
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    std::vector<pollfd> fds;
    if (out.fd[0] >= 0) fds.push_back({out.fd[0], POLLIN, 0});
    if (err.fd[0] >= 0) fds.push_back({err.fd[0], POLLIN, 0});
    if (in.fd[1] >= 0) fds.push_back({in.fd[1], POLLOUT, 0});
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Checked before poll, because output that keeps arriving would otherwise carry the loop past
    // the grace period.
    if (killed && left.count() <= 0) break;
    // poll takes a negative time as no limit, so a deadline already passed must become 0.
    const int wait_ms = static_cast<int>(std::clamp<long long>(left.count(), 0, 24ll * 60 * 60 * 1000));
    int n = ::poll(fds.data(), fds.size(), wait_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && killed) break;  // the pipes outlived the group: stop reading them
    // The child leads its own group, so its negated id reaches everything still in that group. The
    // loop then goes on briefly to collect output left in the pipes.
    if (n == 0) {
      ::kill(-*pid, SIGKILL);
      ::kill(*pid, SIGKILL);
      killed = true;
      result.timed_out = true;
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAfterKillMs);
      continue;
    }
    for (auto& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == in.fd[1]) {
        ssize_t w = ::write(p.fd, pending_input.data() + written, pending_input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        // Any other error counts the rest of the input as written, so the next line closes the
        // pipe instead of trying again.
        if (w < 0 && errno != EAGAIN) written = pending_input.size();
        if (written >= pending_input.size()) in.close_end(1);
        continue;
      }
      // A hang-up leads here as well as data: what is left in the pipe is read first, and the 0
      // after it closes this end. Once both outputs are closed the loop ends.
      ssize_t r = ::read(p.fd, buffer, sizeof buffer);
      if (r > 0) {
        (p.fd == out.fd[0] ? result.out : result.err).append(buffer, static_cast<std::size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        if (p.fd == out.fd[0])
          out.close_end(0);
        else
          err.close_end(0);
      }
    }
  }
  in.close_end(1);
  out.close_end(0);
  err.close_end(0);
  int status = 0;
  while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit with 3 gives 3; a child ended by a signal, as after a time-out, gives -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

Status spawn_detached(const std::vector<std::string>& argv, const ProcessOptions& options) {
  auto pid = start(argv, options, nullptr, nullptr, nullptr);
  if (!pid) return pid.take_error();
  pid_t child = *pid;
  // An ended child stays a zombie until someone waits for it. The id is captured by value because
  // the caller returns while the thread is still waiting.
  std::thread([child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return ok_status();
}

bool program_on_path(const std::string& program) {
  auto executable = [](const std::string& p) {
    struct stat st {};
    // Folders can pass the X_OK test too, so only regular files count.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  // A name with a slash is a path already and is not looked up in PATH, as in exec.
  if (program.find('/') != std::string::npos) return executable(program);
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string p(path);
  std::size_t start = 0;
  // An empty entry means the current folder: "/bin:" gives "/bin" and then ".", which `<=` lets
  // through, since start is 5 and so is the size.
  while (start <= p.size()) {
    auto end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string dir = p.substr(start, end - start);
    if (dir.empty()) dir = ".";
    if (executable(dir + "/" + program)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace cvl
