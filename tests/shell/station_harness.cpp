#include "shell/station_harness.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "common/app_paths.hpp"
#include "common/process.hpp"

extern char** environ;

namespace cvl::testing {

namespace {
// Folds a wait status into one number: an exit with code 3 gives 3, while an end by a signal such
// as SIGKILL gives -1.
int decode_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
}  // namespace

// The environment and argument arrays are built before fork, because in a process with several
// threads the forked copy may not rely on the allocator until it execs. Entries in env replace
// inherited ones of the same name. If fork fails, pid_ is -1 and running() answers false.
Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::filesystem::path& log, int keep_fd) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    // An overridden name must be left out here: otherwise the child would get two entries for it,
    // and which one it reads would depend on the program.
    if (eq != std::string::npos && env.count(entry.substr(0, eq)) != 0) continue;
    env_strings.push_back(entry);
  }
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  // envp points into the strings of env_strings, so nothing may be added to or removed from that
  // vector from here until the exec.
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  // O_APPEND lets a restarted program add to the same log rather than wipe it. The close-on-exec
  // flag does not carry over to the dup2 copies, so output survives the exec while this descriptor
  // does not. If the log cannot be opened, the child writes to the test's own output.
  int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);  // its own group, so stopping it stops what it started
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    if (log_fd >= 0) {
      dup2(log_fd, 1);
      dup2(log_fd, 2);
    }
    // Clears close-on-exec in the forked copy only, so this one program inherits the descriptor
    // and other children started by the test do not.
    if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
    execvpe(argp[0], argp.data(), envp.data());
    // Reached only when the exec failed. 127 is what a shell reports for a command it cannot find,
    // and _exit avoids running the test process's exit handlers and flushing its buffers a second
    // time.
    _exit(127);
  }
  if (log_fd >= 0) close(log_fd);
}

// The source gives up its pid, so its destructor does not stop the process that now belongs here.
Child::Child(Child&& other) noexcept : pid_(other.pid_), status_(other.status_) { other.pid_ = -1; }

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // The process held so far is stopped before its pid is overwritten, or it would be left
    // running with no owner. The new one was already started when the right-hand side was built,
    // so both run for a moment unless the caller stopped the old one first.
    stop();
    pid_ = other.pid_;
    status_ = other.status_;
    other.pid_ = -1;
  }
  return *this;
}

Child::~Child() { stop(); }

// Also collects the exit status: waitpid with WNOHANG returns 0 while the process runs and its pid
// once it has ended. The status is then kept in status_, and later calls do not wait again, since
// a pid can be reaped only once.
bool Child::running() {
  if (pid_ <= 0 || status_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = decode_status(status);
    return false;
  }
  return true;
}

// Returns the exit code as soon as running() has collected it, or an empty optional if the process
// is still there when the limit passes.
std::optional<int> Child::wait_for_exit(std::chrono::milliseconds limit) {
  poll_until(limit, [&] { return !running(); });
  return status_;
}

// Asks the whole process group to end with SIGTERM, allows 5 seconds, then kills it. If the
// process had already ended, its stored code is returned. Afterwards pid_ is -1, so a second call
// does nothing and returns -1 whatever the first one returned.
int Child::stop() {
  if (pid_ <= 0) return -1;
  if (running()) {
    kill(-pid_, SIGTERM);
    if (!wait_for_exit(std::chrono::seconds(5))) {
      kill(-pid_, SIGKILL);
      int status = 0;
      // This wait may block because SIGKILL cannot be caught or ignored; it also keeps the process
      // from staying behind as a zombie.
      waitpid(pid_, &status, 0);
      status_ = decode_status(status);
    }
  }
  pid_ = -1;
  return status_.value_or(-1);
}

namespace {

// Two monitors' worth of outputs for Xorg's dummy driver.
constexpr const char* kDummyXorgConfig = R"(Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2304 800
  EndSubSection
EndSection
)";

}  // namespace

namespace {
// Starts the X server into `server` and returns its display number, or
// empty when it reported none.
std::string start_x_server(const std::filesystem::path& log_dir, VirtualDisplay::Monitors monitors,
                           const std::string& server_log, Child& server) {
  // The server writes its chosen display number and a newline into fds[1], and this function reads
  // them from fds[0]. Letting the server choose keeps tests that run side by side from fighting
  // over a number.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  if (monitors == VirtualDisplay::Monitors::one) {
    // -noreset: by default the server resets when its last client leaves
    // (a station closed while the window manager is away) and compiles its
    // keymap again, which on a loaded machine can fail and end the server
    // under the test.
    server = Child(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-noreset", "-nolisten", "tcp"},
        {}, server_log, fds[1]);
  } else {
    const auto config = log_dir / "xorg-dummy.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // server is started.
    std::ofstream(config) << kDummyXorgConfig;
    server = Child({"Xorg", "-displayfd", std::to_string(fds[1]), "-config", config.string(), "-noreset", "-nolisten",
                    "tcp", "-logfile", (log_dir / "xorg-server.log").string()},
                   {}, server_log, fds[1]);
  }
  // Our copy of the write end has to go before reading starts: while it is open, a server that
  // dies would never show up as end of file, and the loop would run its full 60 seconds.
  close(fds[1]);
  std::string number;
  struct pollfd p {
    fds[0], POLLIN, 0
  };
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    // Waits in steps of 200 ms so the deadline is looked at regularly.
    if (poll(&p, 1, 200) <= 0) continue;
    char c;
    // Reads a byte at a time up to the newline: '9', '9', newline gives "99". End of file means
    // the server closed the pipe or exited, and leaves number empty if nothing had arrived, which
    // the caller takes as a failed start.
    if (read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number += c;
  }
  close(fds[0]);
  return number;
}
}  // namespace

// Brings up the X server, then the monitors if two are wanted, then the window manager. display_
// stays empty until the server and monitors are in order, and Station::start relies on that to
// tell a failed display. A window manager that does not start is recorded as a failure but leaves
// display_ set.
VirtualDisplay::VirtualDisplay(const std::filesystem::path& log_dir, Monitors monitors) {
  const std::string server_log = (log_dir / (monitors == Monitors::one ? "xvfb.log" : "xorg.log")).string();
  // Servers starting side by side now and then fail to compile their
  // keymap and exit; a second start gets one.
  std::string number;
  for (int attempt = 0; attempt < 3 && number.empty(); ++attempt) {
    number = start_x_server(log_dir, monitors, server_log, xvfb_);
    // Stopped before the next try, so a server that hung without reporting a number does not
    // linger beside its successor.
    if (number.empty()) xvfb_.stop();
  }
  if (number.empty()) {
    ADD_FAILURE() << "the X server did not report a display: " << read_text_file(server_log);
    return;
  }
  if (monitors == Monitors::two) {
    ProcessOptions options;
    options.set_env["DISPLAY"] = ":" + number;
    options.timeout = std::chrono::seconds(20);
    // The mode has to be attached to the second output first, because the next command can select
    // only modes the output lists.
    auto added = run_process({"xrandr", "--addmode", "DUMMY1", "1024x768"}, options);
    // The second monitor starts at x 1280, the right edge of the first. Together they are 1280 +
    // 1024 = 2304 wide and 800 high, exactly the Virtual size in the server's configuration;
    // larger modes need that line raised too.
    auto placed = run_process({"xrandr", "--output", "DUMMY0", "--mode", "1280x800", "--pos", "0x0", "--primary",
                               "--output", "DUMMY1", "--mode", "1024x768", "--pos", "1280x0"},
                              options);
    // GDK reads the server's current configuration without probing it; a
    // full query makes the server publish the new outputs' state.
    auto probed = run_process({"xrandr", "--query"}, options);
    if (!added || added->exit_code != 0 || !placed || placed->exit_code != 0 || !probed || probed->exit_code != 0) {
      ADD_FAILURE() << "xrandr could not set up two monitors: " << (added ? added->err : added.error())
                    << (placed ? placed->err : placed.error());
      return;
    }
  }
  display_ = ":" + number;
  window_manager_ = Child({"openbox"}, {{"DISPLAY", display_}}, log_dir / "openbox.log");
  // Tests activate windows and press the window manager's keys: it must be
  // managing before they start, which takes longer while stations start side
  // by side. It is once it lists what it supports on the root window.
  ProcessOptions options;
  options.set_env["DISPLAY"] = display_;
  options.timeout = std::chrono::seconds(5);
  // A busy server can turn a client's first connection away; openbox then
  // gives up at once and is started again.
  const bool managing = poll_until(std::chrono::seconds(30), [&] {
    if (!window_manager_.running())
      window_manager_ = Child({"openbox"}, {{"DISPLAY", display_}}, log_dir / "openbox.log");
    auto listed = run_process({"xprop", "-root", "_NET_SUPPORTED"}, options);
    return listed && listed->exit_code == 0 && listed->out.find("_NET_ACTIVE_WINDOW") != std::string::npos;
  });
  if (!managing) ADD_FAILURE() << "the window manager did not start: " << read_text_file(log_dir / "openbox.log");
}

// Binding to port 0 makes the kernel pick an unused port. The socket is closed again so the
// program the port is meant for can bind it, which means nothing holds the port between this call
// and that bind.
int free_loopback_port() {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  // Overwrites addr with the address really bound, since the port in it was 0 until now.
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

// Tells whether something is listening, by connecting and hanging up at once. The listener sees a
// connection that carries no data.
bool loopback_port_open(int port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  bool open = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(s);
  return open;
}

// Makes one blocking request and returns status and parsed body. If the transfer itself fails, the
// answer keeps its initial values, so callers compare the status with 200 rather than look for an
// error.
HttpAnswer http_request(const std::string& method, const std::string& url, const json& body,
                        const std::string& bearer) {
  HttpAnswer answer;
  CURL* curl = curl_easy_init();
  std::string received;
  // curl keeps only a pointer to this text, so payload has to live until the request has been
  // performed.
  std::string payload = body.is_null() ? std::string() : body.dump();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  if (!bearer.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + bearer).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // A POST without a body still sets an empty payload, so it is sent as a real POST of length
  // zero; CURLOPT_CUSTOMREQUEST on its own changes just the verb.
  if (method == "POST" || !body.is_null()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 180L);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  // The plus sign turns the lambda into a plain function pointer, which a variadic C function
  // needs. Returning anything other than size * n would make curl abort the transfer.
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) -> size_t {
        static_cast<std::string*>(out)->append(data, size * n);
        return size * n;
      });
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    // With exceptions switched off, a body that is not JSON becomes a discarded value, for which
    // is_object() and contains() are false.
    answer.body = json::parse(received, nullptr, false);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

WebDriver::WebDriver(const std::map<std::string, std::string>& env, const std::filesystem::path& log)
    : env_{env}, log_{log} {
  start();
}

// Picks a new port on each start, so base_ changes and an address kept from before a restart is
// useless. Failure is not reported here; callers look at ready().
void WebDriver::start() {
  int port = free_loopback_port();
  base_ = "http://127.0.0.1:" + std::to_string(port);
  driver_ = Child({"WebKitWebDriver", "--host=127.0.0.1", "--port=" + std::to_string(port)}, env_, log_);
  ready_ = poll_until(std::chrono::seconds(60), [&] { return http_request("GET", base_ + "/status").status == 200; });
}

// Asks the driver to launch the program with these arguments and remembers the session id that
// later commands are addressed to. On failure it returns an empty string, fills failure if given,
// and leaves session_ as it was.
std::string WebDriver::new_session(const std::string& binary, const std::vector<std::string>& args,
                                   std::string* failure) {
  json options = {{"binary", binary}, {"args", args}};
  json caps = {{"capabilities", {{"alwaysMatch", {{"webkitgtk:browserOptions", options}}}}}};
  auto r = http_request("POST", base_ + "/session", caps);
  if (r.status != 200 || !r.body.contains("value") || !r.body["value"].contains("sessionId")) {
    if (failure != nullptr) *failure = "new session failed: HTTP " + std::to_string(r.status) + " " + r.body.dump();
    return {};
  }
  session_ = r.body["value"]["sessionId"].get<std::string>();
  return session_;
}

namespace {
// Every process under `root` (not itself), with its name, from /proc.
std::vector<std::pair<pid_t, std::string>> descendants_of(pid_t root) {
  // One snapshot of the process table, pid to parent and name, taken first so that the walk below
  // works on a single set of links. A root of -1, a Child that holds no process, matches no parent
  // and gives an empty result.
  std::map<pid_t, std::pair<pid_t, std::string>> parent_and_name;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process can end between the listing and this read; it is then simply passed over.
    if (!std::getline(stat, line)) continue;
    // The name may itself contain spaces and parentheses, so its end is the last ')' in the line.
    // In "42 (sh) S 7 1" open is 3 and close is 6: the state S is at 8, the parent 7 starts at 10,
    // and the name is the 2 characters from 4.
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= line.size()) continue;
    // "pid (comm) state ppid ...": a zombie is gone already, whoever reaps it.
    if (line[close + 2] == 'Z') continue;
    const pid_t parent = std::atoi(line.c_str() + close + 4);
    parent_and_name[std::atoi(name.c_str())] = {parent, line.substr(open + 1, close - open - 1)};
  }
  std::vector<std::pair<pid_t, std::string>> found;
  // Pids whose children are still to be looked up. Each process has one parent in the snapshot, so
  // none is found twice by way of different parents.
  std::vector<pid_t> wanted{root};
  while (!wanted.empty()) {
    const pid_t parent = wanted.back();
    wanted.pop_back();
    for (const auto& [pid, info] : parent_and_name)
      if (info.first == parent) {
        found.emplace_back(pid, info.second);
        wanted.push_back(pid);
      }
  }
  return found;
}
}  // namespace

std::vector<std::string> WebDriver::programs() const {
  std::vector<std::string> named;
  for (const auto& [pid, name] : descendants_of(driver_.pid()))
    named.push_back(name + " (" + std::to_string(pid) + ")");
  return named;
}

// Kills what the driver started before stopping the driver itself: once the driver is gone its
// children are handed to another parent, and descendants_of could no longer find them. The session
// id is dropped because the new driver does not know it.
bool WebDriver::restart() {
  const pid_t driver = driver_.pid();
  poll_until(std::chrono::seconds(10), [&] {
    // Looked up afresh on each pass, since a process may have started another before it was
    // killed. Zombies are not listed, so the list empties even if the driver never reaps them.
    const auto left = descendants_of(driver);
    for (const auto& [pid, name] : left) kill(pid, SIGKILL);
    return left.empty();
  });
  driver_.stop();
  session_.clear();
  start();
  return ready_;
}

std::string WebDriver::log_tail(std::size_t lines) const {
  const std::string text = read_text_file(log_);
  if (text.empty()) return text;  // a driver that has written nothing yet
  std::size_t at = text.size();
  // Steps back one newline at a time, once more than lines because the first one found ends the
  // last line. For "a\nb\nc\n" and 2 lines, at goes 6, 5, 3, 1 and the result is "b\nc\n". With
  // fewer lines in the log at becomes npos and the whole text is returned.
  for (std::size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n) at = text.rfind('\n', at - 1);
  return at == std::string::npos ? text : text.substr(at + 1);
}

// Looks only at the variables given to the constructor, not at an inherited DISPLAY;
// display_answers takes an empty result as nothing to check.
std::string WebDriver::display() const {
  const auto found = env_.find("DISPLAY");
  return found == env_.end() ? "" : found->second;
}

// Forgets the session whatever the driver answers, so calling this twice sends one request.
void WebDriver::delete_session() {
  if (session_.empty()) return;
  http_request("DELETE", base_ + "/session/" + session_);
  session_.clear();
}

// Needs a session from new_session, and a path that begins with a slash, as it is appended
// directly to the session id.
HttpAnswer WebDriver::command(const std::string& method, const std::string& path, const json& body) {
  return http_request(method, base_ + "/session/" + session_ + path, body);
}

// For scripts that finish later: the driver passes a callback as the last argument, and the value
// handed to it is returned here. take_cash_sale_script and page_script_helpers build on that.
json WebDriver::execute_async(const std::string& script, std::string* failure) {
  auto r = command("POST", "/execute/async", {{"script", script}, {"args", json::array()}});
  // failure is written only on an error and not cleared on success, so a caller that reuses the
  // string clears it first. On an error the returned value is the driver's error object, not a
  // script result.
  if (r.status != 200 && failure != nullptr) *failure = r.body.dump();
  return r.body.is_object() && r.body.contains("value") ? r.body["value"] : json();
}

// For scripts that return their value directly. An answer without a value comes back as null,
// which is why callers compare with true instead of converting to bool.
json WebDriver::execute(const std::string& script, std::string* failure) {
  auto r = command("POST", "/execute/sync", {{"script", script}, {"args", json::array()}});
  if (r.status != 200 && failure != nullptr) *failure = r.body.dump();
  return r.body.is_object() && r.body.contains("value") ? r.body["value"] : json();
}

CloudStandin::CloudStandin(const std::filesystem::path& log) {
  if (loopback_port_open(kPort)) {
    ADD_FAILURE() << "port " << kPort << " is already taken; is another cloud stand-in running?";
    return;
  }
  const char* source = std::getenv("CVL_SOURCE_DIR");
  if (source == nullptr) {
    ADD_FAILURE() << "CVL_SOURCE_DIR is not set";
    return;
  }
  // The folder reaches the shell as $0 rather than as part of the script, so spaces or quotes in
  // the path are not interpreted.
  const std::string dir = (std::filesystem::path(source) / "tools" / "cloud-standin").string();
  // tsx resolves from the stand-in's folder; exec keeps node as our child.
  child_ = Child({"/bin/sh", "-c", "cd \"$0\" && exec node --import tsx src/main.ts", dir},
                 {{"CVL_STANDIN_PORT", std::to_string(kPort)}, {"CVL_STANDIN_CONTROL", "1"}}, log);
  // The poll ends early if the process exits, and the second running() then separates that case
  // from an open port.
  ready_ = poll_until(std::chrono::seconds(30), [&] { return !child_.running() || loopback_port_open(kPort); }) &&
           child_.running();
  if (!ready_) ADD_FAILURE() << "the cloud stand-in did not start:\n" << read_text_file(log);
}

// Account and password are both derived from the role name. A refused sign-in gives an empty
// Session, so callers check for an empty token.
CloudStandin::Session CloudStandin::sign_in(const std::string& role) {
  auto answer = http_request("POST", url() + "/api/auth/staff-login",
                             {{"email", role + "@demo.test"}, {"password", "demo-" + role}});
  if (answer.status != 200 || !answer.body.is_object()) return {};
  return {answer.body.value("token", ""), answer.body.value("tenantId", "")};
}

void CloudStandin::pause() {
  if (child_.pid() > 0) kill(-child_.pid(), SIGSTOP);
}

void CloudStandin::resume() {
  if (child_.pid() > 0) kill(-child_.pid(), SIGCONT);
}

// The path goes into the query as it is, so it must already be fit for a URL. A request that fails
// reads the same as an empty list.
json CloudStandin::requests(const std::string& path) const {
  auto answer = http_request("GET", url() + "/__standin/requests" + (path.empty() ? "" : "?path=" + path));
  return answer.status == 200 ? answer.body : json::array();
}

// Points the home and the XDG folders below root, so a station neither reads nor changes the
// user's own files. A second start with the same root finds the data of the first.
std::map<std::string, std::string> private_station_env(const std::filesystem::path& root, const std::string& display) {
  return {{"DISPLAY", display},
          {"HOME", (root / "home").string()},
          {"XDG_DATA_HOME", (root / "home" / "data").string()},
          {"XDG_CACHE_HOME", (root / "home" / "cache").string()},
          {"XDG_CONFIG_HOME", (root / "home" / "config").string()}};
}

namespace {
bool display_answers(const std::string& display) {
  if (display.empty()) return true;  // not ours to check
  ProcessOptions options;
  options.set_env["DISPLAY"] = display;
  options.timeout = std::chrono::seconds(10);
  const auto listed = run_process({"xprop", "-root", "_NET_SUPPORTED"}, options);
  // The exit code is enough here: the question is whether the server accepts a client, not whether
  // a window manager is running.
  return listed && listed->exit_code == 0;
}
}  // namespace

// Returns an empty string once the page has loaded and its host object exists. Only a session lost
// during loading is tried again; a session that cannot be created, or a page that stays unready
// for the whole limit, ends the attempt with a reason. A retry replaces the driver's process and
// port, so callers should not keep either.
std::string start_station(WebDriver& driver, const std::vector<std::string>& args, std::chrono::milliseconds limit,
                          const std::filesystem::path& given) {
  const auto program =
      !given.empty() ? given : executable_path().parent_path().parent_path() / "src" / "shell" / "corvella-manager";
  json last;
  std::string refused;
  // Now and then, on a loaded machine, the program goes away while its page
  // loads, or the driver takes a slow page for a hung one and deletes the
  // session; that start is tried again, up to twice, and said so in the
  // test's output.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string failure;
    if (driver.new_session(program.string(), args, &failure).empty()) return "the station did not start: " + failure;
    bool gone = false;
    const bool loaded = poll_until(limit, [&] {
      // execute leaves the string alone on success, so an error from an earlier poll would
      // otherwise still be there and could be reported for a page that has since answered.
      refused.clear();
      last = driver.execute("return [document.readyState, typeof window.__CVL_HOST__, location.href];", &refused);
      // A lost session also ends the poll, because no later try on the same id could succeed.
      gone = refused.find("invalid session id") != std::string::npos;
      return gone || (last.is_array() && last.size() == 3 && last[0] == "complete" && last[1] == "object");
    });
    if (loaded && !gone) return "";
    if (!gone) break;
    // What is left of it, and what it last said, for whoever finds out why.
    std::string left;
    for (const auto& program : driver.programs()) left += (left.empty() ? "" : ", ") + program;
    std::fprintf(stderr, "the station went away while its page loaded (%s); still running: %s; its last words:\n%s\n",
                 refused.c_str(), left.empty() ? "nothing" : left.c_str(), driver.log_tail(20).c_str());
    // Without its X server no start can succeed: say so rather than retry.
    if (!display_answers(driver.display())) return "the X server on " + driver.display() + " no longer answers";
    // A program the driver lost may still hold the station's home (its web
    // storage, its database): the next one starts alone, with a new driver.
    if (!driver.restart()) return "the driver did not start again";
    // A moment for the load that made the page too slow to pass.
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  // What the page last said is what a failure on a loaded machine needs.
  return "the page did not load: " + (refused.empty() ? last.dump() : refused);
}

// While this object lives, test failures from any thread are collected in results_ instead of
// failing the running test. They are written to text on destruction, so that string has to outlive
// the object and is not complete before then.
SetUpFailures::SetUpFailures(std::string& text)
    : text_{text}, reporter_{::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results_} {}

SetUpFailures::~SetUpFailures() {
  for (int i = 0; i < results_.size(); ++i) {
    const auto& r = results_.GetTestPartResult(i);
    if (!r.failed()) continue;
    text_ += std::string(r.file_name() != nullptr ? r.file_name() : "") + ":" + std::to_string(r.line_number()) + ": " +
             r.message() + "\n";
  }
}

Station::Root::~Root() {
  // The folder is kept when the test has failed, so its logs can be read. An empty path means
  // there is nothing to remove.
  if (!path.empty() && !::testing::Test::HasFailure()) remove_station_folder(path);
}

namespace {
// The pid keeps test processes running side by side apart, and a folder left by an earlier process
// with the same pid is cleared first. Within one process, stations alive together need different
// names, or the second would delete the first one's folder.
std::filesystem::path fresh_root(const std::string& name) {
  const auto root = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
  remove_station_folder(root);
  std::filesystem::create_directories(root / "home");
  return root;
}
}  // namespace

Station::Station(const std::string& name) : root_{fresh_root(name)}, standin_(root_.path / "standin.log") {}

// Ends the session while the driver still runs, so the driver can close the program itself. There
// is no driver if start was not called or the display failed.
Station::~Station() {
  if (driver_) driver_->delete_session();
}

std::string Station::start(const Options& options) {
  display_.emplace(root(), options.monitors);
  if (display_->display().empty()) return "the display did not start";
  auto env = private_station_env(root(), display_->display());
  // The test's own variables are applied last and win over the private ones, DISPLAY included.
  for (const auto& [key, value] : options.env) env[key] = value;
  driver_.emplace(env, root() / "driver.log");
  if (!driver_->ready()) return "the driver did not start: " + driver_log();
  std::vector<std::string> args = {"--automation", "--mode=" + options.mode};
  args.insert(args.end(), options.args.begin(), options.args.end());
  const std::string started = start_station(*driver_, args);
  return started.empty() ? "" : started + "\n" + driver_log();
}

std::string Station::driver_log() const { return read_text_file(root() / "driver.log"); }

// Writes a small xdg-open script that appends its first argument to the file opened, one line per
// call, and returns a PATH that finds it before the real one. The caller has to put that PATH into
// the program's environment. The file name stands in single quotes in the script, so it must not
// contain one.
std::string path_with_recording_browser(const std::filesystem::path& root, const std::filesystem::path& opened) {
  std::filesystem::create_directories(root / "bin");
  const auto browser = root / "bin" / "xdg-open";
  std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
  std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  return (root / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

// Builds a script for execute_async that creates a paid order through the page's host object and
// yields the order id, or text starting with "failed: ". The customer is written as a JSON string,
// so quotes in the name cannot break the script. The total has to agree with the items: 1 x 6.5 =
// 6.5.
std::string take_cash_sale_script(const std::string& customer) {
  return R"JS(
const done = arguments[arguments.length - 1];
const id = crypto.randomUUID();
const now = new Date().toISOString();
window.__CVL_HOST__.invoke("create_order_local_first", { order: {
  id, order_number: null, table_number: null, customer_name: )JS" +
         json(customer).dump() + R"JS(, customer_phone: null,
  customer_address: null, total: 6.5, status: "Pending", source: "pos", order_type: "takeaway",
  payment_method: "cash", payment_status: "paid", staff_member: null, created_at: now, updated_at: now,
  items: [{ product_id: "prd-fries", quantity: 1, notes: null, modifications: [], product_name: "Fries",
            unit_price: 6.5, line_total: 6.5, pizza_ingredients: null, customized_inventory_items: null,
            removed_inventory_items: null }] } })
  .then((r) => done(r.order_id), (e) => done("failed: " + String(e)));
)JS";
}

// Returns text to put in front of a script run with execute_async. The limit becomes a number of
// tries: 120 ms gives 2, and 30 ms would give 0 and is raised to 1.
std::string page_script_helpers(std::chrono::milliseconds limit) {
  // Whole 50 ms tries, at least one.
  const long tries = std::max<long>(1, limit.count() / 50);
  // wait looks once before it first sleeps and throws with the start of the page's text when it
  // gives up. setValue goes through the prototype's setter because React tracks changes with its
  // own setter on the element, and would otherwise miss the new value when the event arrives.
  return R"JS(
const done = arguments[arguments.length - 1];
const wait = async (find, what) => {
  for (let i = 0; i < )JS" +
         std::to_string(tries) + R"JS(; i++) {
    const found = find();
    if (found) return found;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("no " + what + " in: " + (document.querySelector("main, body")?.innerText ?? "").slice(0, 600));
};
const byText = (selector, text) =>
  [...document.querySelectorAll(selector)].find((e) => (e.textContent || "").includes(text));
const setValue = (element, value, event) => {
  const proto = element instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value").set.call(element, value);
  element.dispatchEvent(new Event(event, { bubbles: true }));
};
const type = (input, value) => setValue(input, value, "input");
)JS";
}

namespace {
// The field name under which the WebDriver standard returns an element's id.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";
}  // namespace

// Asks again until the element exists and returns its id, or an empty string when the limit
// passes. The id belongs to that one element: after a re-render the page may hold a new one that
// has to be looked up again.
std::string find_element(WebDriver& driver, const std::string& css, std::chrono::milliseconds limit) {
  std::string id;
  poll_until(limit, [&] {
    auto r = driver.command("POST", "/element", {{"using", "css selector"}, {"value", css}});
    if (r.status != 200 || !r.body["value"].is_object() || !r.body["value"].contains(kElementKey)) return false;
    id = r.body["value"][kElementKey];
    return true;
  });
  return id;
}

bool click_element(WebDriver& driver, const std::string& css, std::chrono::milliseconds limit) {
  const std::string id = find_element(driver, css, limit);
  // Clicks once without a retry. The empty object is needed because a null body would be sent as
  // an empty payload, which is not JSON.
  return !id.empty() && driver.command("POST", "/element/" + id + "/click", json::object()).status == 200;
}

// Signs in through the dialog as a user would, and returns at once if the shell already shows
// another layout. Up to three rounds are made, each looking the fields up again since their ids
// may have gone stale. The limit applies to each lookup, so the whole call can take several times
// as long.
std::string sign_in_demo_role(WebDriver& driver, const std::string& role, std::chrono::milliseconds limit) {
  const auto signed_in = [&] {
    // A missing shell element, a failed script or an error object all compare unequal to true and
    // count as not signed in.
    return driver.execute(
               "const l = document.querySelector('.cvl-shell')?.getAttribute('data-layout');"
               "return l !== undefined && l !== null && l !== 'sign-in' && l !== 'loading';") == true;
  };
  const json typed = json::array({role + "@demo.test", "demo-" + role});
  std::string failure = "the sign-in dialog did not open";
  // On a loaded machine the dialog can still re-render between the keys and
  // the click (and drop what was typed), so the keys are checked and the
  // whole sign-in is tried again a few times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (signed_in()) return "";
    const std::string email = find_element(driver, ".cvl-login input[name=email]", limit);
    // In a later round this returns the reason the previous round failed, which says more than the
    // missing dialog.
    if (email.empty()) return failure;
    const std::string password = find_element(driver, ".cvl-login input[name=password]", limit);
    const std::string submit = find_element(driver, ".cvl-login-submit", limit);
    if (password.empty() || submit.empty()) return "the sign-in dialog has no password field or button";
    // Emptied the way React notices (a plain clear is put back by a
    // controlled field), then typed as keys, so the page's own input
    // handlers see them.
    driver.execute(
        "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
        "for (const f of document.querySelectorAll('.cvl-login input[name=email], .cvl-login input[name=password]'))"
        " { set.call(f, ''); f.dispatchEvent(new Event('input', {bubbles: true})); } return true;");
    if (driver.command("POST", "/element/" + email + "/value", {{"text", typed[0]}}).status != 200 ||
        driver.command("POST", "/element/" + password + "/value", {{"text", typed[1]}}).status != 200) {
      failure = "the sign-in dialog did not take the keys";
      continue;
    }
    const json values = driver.execute(
        "return [document.querySelector('.cvl-login input[name=email]')?.value,"
        " document.querySelector('.cvl-login input[name=password]')?.value];");
    // typed has the same order as the array the page returns, email then password, so one
    // comparison covers both fields.
    if (values != typed) {
      failure = "the sign-in dialog lost the typed keys: " + values.dump();
      continue;
    }
    if (driver.command("POST", "/element/" + submit + "/click", json::object()).status != 200) {
      failure = "the sign-in dialog did not take the click";
      continue;
    }
    if (poll_until(limit / 2, signed_in)) return "";
    failure = "the shell stayed on the sign-in layout";
  }
  return failure;
}

// Clicks the first element matching selector whose text contains text, waiting while it is absent
// or disabled. Both strings are embedded as JSON so quotes in them do no harm. The click is put
// off with setTimeout until the script has answered, so one that leaves the page cannot cut the
// answer off; success means the click was scheduled, not that its effect is visible.
std::string click_text(WebDriver& driver, const std::string& selector, const std::string& text,
                       std::chrono::milliseconds limit) {
  std::string failure;
  const std::string script = "const b = [...document.querySelectorAll(" + json(selector).dump() +
                             ")].find(e => e.textContent.includes(" + json(text).dump() +
                             ")); if (!b || b.disabled) return false; setTimeout(() => b.click(), 0); return true;";
  const bool clicked = poll_until(limit, [&] { return driver.execute(script, &failure) == true; });
  return clicked ? "" : "no " + selector + " \"" + text + "\" to click " + failure;
}

bool window_with_title(const std::string& display, const std::string& title) {
  ProcessOptions options;
  options.set_env["DISPLAY"] = display;
  options.timeout = std::chrono::seconds(10);
  // xdotool reads the name as a regular expression. The anchors demand the whole title, and
  // characters such as a dot or parenthesis in it act as pattern signs.
  auto r = run_process({"xdotool", "search", "--name", "^" + title + "$"}, options);
  return r && r->exit_code == 0 && !r->out.empty();
}

// The _NET_WM_STATE line xprop prints for the window titled `title`.
std::string window_state(const std::string& display, const std::string& title) {
  ProcessOptions options;
  options.set_env["DISPLAY"] = display;
  options.timeout = std::chrono::seconds(10);
  auto ids = run_process({"xdotool", "search", "--name", "^" + title + "$"}, options);
  if (!ids || ids->exit_code != 0 || ids->out.empty()) return "";
  // Several windows can match, one id per line; the first is used.
  const std::string id = ids->out.substr(0, ids->out.find('\n'));
  auto state = run_process({"xprop", "-id", id, "_NET_WM_STATE"}, options);
  return state && state->exit_code == 0 ? state->out : "";
}

// Where the window titled `title` is, as the X server has it.
Geometry window_geometry(const std::string& display, const std::string& title) {
  ProcessOptions options;
  options.set_env["DISPLAY"] = display;
  options.timeout = std::chrono::seconds(10);
  // Search and geometry run in one xdotool call, so the window found is the one measured. The
  // output consists of lines such as WIDTH=1280.
  auto out = run_process({"xdotool", "search", "--name", "^" + title + "$", "getwindowgeometry", "--shell"}, options);
  Geometry g;
  if (!out || out->exit_code != 0) return g;
  // Skips the key and the equals sign and reads up to the end of the number: for WIDTH that is 5 +
  // 1 characters, then 1280. A missing key gives -1.
  auto value = [&](const std::string& key) {
    auto at = out->out.find(key + "=");
    return at == std::string::npos ? -1 : std::atoi(out->out.c_str() + at + key.size() + 1);
  };
  g.x = value("X");
  g.y = value("Y");
  g.width = value("WIDTH");
  g.height = value("HEIGHT");
  return g;
}

// Writes the geometry the way X tools do, such as 1024x768+1280+0. The plus signs are fixed, so an
// x of -5 appears as +-5.
std::string show(const Geometry& g) {
  return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) + "+" +
         std::to_string(g.y);
}

// A file that is missing or unreadable gives an empty string, which lets failure messages include
// a log that may not exist yet.
std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tries for about 5 seconds, 50 times 100 ms, because a program that is still ending can write
// into the folder while it is being emptied. A folder that never existed counts as removed on the
// first try.
void remove_station_folder(const std::filesystem::path& path) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    // exists also returns false when it could not find out, so the error code has to be clear as
    // well before the folder counts as gone.
    if (!std::filesystem::exists(path, ec) && !ec) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ADD_FAILURE() << "could not remove " << path;
}

// With keep set the folder stays and its path is printed; otherwise it is removed, so programs
// using it should have stopped by now.
StationFolder::~StationFolder() {
  if (keep)
    std::fprintf(stderr, "logs kept in %s\n", root.c_str());
  else
    remove_station_folder(root);
}

}  // namespace cvl::testing
