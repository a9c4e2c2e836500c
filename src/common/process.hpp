// Child processes started from argument vectors: nothing a caller passes is
// ever interpreted by a shell.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace cvl {

inline constexpr std::chrono::milliseconds kDefaultProcessTimeout{std::chrono::minutes(10)};

struct ProcessOptions {
  // Variables set (or replaced) in the child's environment, on top of ours.
  std::map<std::string, std::string> set_env;
  // Variables removed from the child's environment.
  std::vector<std::string> unset_env;
  // Bytes written to the child's standard input; without it stdin is /dev/null.
  std::optional<std::string> input;
  // Kill the child and every process it started (SIGKILL to its process
  // group) when it runs longer; kDefaultProcessTimeout when absent, so that
  // no external program can hold a thread for ever.
  std::optional<std::chrono::milliseconds> timeout;
  // Working folder; ours when empty.
  std::string cwd;
};

struct ProcessOutput {
  int exit_code = -1;  // -1 when killed by a signal
  bool timed_out = false;
  std::string out;
  std::string err;
};

// Runs argv[0] (searched on PATH when it has no '/') in a process group of
// its own and waits for it, collecting both output streams. An error only
// when the program could not be started at all; the text is the system's
// ("No such file or directory"). After a time-out the answer comes within a
// moment even when a process outside the group still holds the pipes.
Result<ProcessOutput> run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Starts argv[0] without waiting for it; the child is reaped in the background.
Status spawn_detached(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// True when `program` names an executable file, directly or on PATH.
bool program_on_path(const std::string& program);

}  // namespace cvl
