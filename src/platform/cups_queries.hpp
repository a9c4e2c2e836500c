// The one reader of CUPS, for the printer platform, the hardware probe, the
// system metrics and the local agent: its command-line clients run from
// argument vectors in the C locale (their texts are read), 30 seconds at
// most each. CUPS_SERVER in the environment picks the server.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cvl {

// Why a client gave no answer.
struct CupsFailure {
  std::string program;
  bool started = false;  // false: it could not be run; true: it exited non-zero
  std::string reason;    // the system's reason, or the client's standard error, trimmed
  std::string output;    // the client's standard output, trimmed

  // lpstat's answer when no queue exists at all.
  bool no_destinations() const;
};

struct CupsQueue {
  enum class State { unknown, idle, printing, disabled };

  std::string name;
  std::string device_uri;
  std::string description;  // the queue's description, often the printer's own name
  State state = State::unknown;
};

// "Normal", "Printing", "Offline" or "Unknown", the words the Windows
// listings use for a printer's state.
std::string cups_state_name(CupsQueue::State state);

struct CupsQueueList {
  std::vector<CupsQueue> queues;
  std::optional<CupsFailure> failure;  // set when `lpstat -v` failed
};

// The queues with their device URIs (`lpstat -v`); with `states`, also their
// descriptions and states (`lpstat -l -p`, left unknown when that fails).
CupsQueueList cups_queue_list(bool states);

// The queues with descriptions and states; nullopt when lpstat failed, also
// when it failed because there are no queues.
std::optional<std::vector<CupsQueue>> cups_queues();

// Whether one queue of this exact name exists (`lpstat -v NAME`), and its URI.
std::optional<std::string> cups_queue_uri(const std::string& queue_name);

// A queue's options (`lpoptions -p NAME`), values unquoted; empty when the
// client failed.
std::map<std::string, std::string> cups_queue_options(const std::string& queue_name);

struct CupsJob {
  std::string queue;
  std::string id;
  long long size = 0;
};

// The pending jobs of these queues (`lpstat -o`); empty when the client failed.
std::vector<CupsJob> cups_jobs(const std::vector<CupsQueue>& queues);

// Whether the scheduler answers as running (`lpstat -r`).
bool cups_scheduler_running();

// The models CUPS can set a queue up with (`lpinfo -m`), by description.
std::optional<std::vector<std::string>> cups_models();

// The device URIs of attached USB printers (`lpinfo -v`, class "direct").
std::vector<std::string> cups_usb_device_uris();

// "MAKE MODEL" from a usb://MAKE/MODEL?... URI, percent-decoded; empty for
// other URIs.
std::string cups_usb_uri_description(const std::string& uri);

// A CUPS queue name for a printer name: letters, digits, '.', '-' and '_'
// kept, every other byte '_' (CUPS refuses blanks, slashes, quotes, '#').
std::string cups_queue_name(const std::string& printer_name);

}  // namespace cvl
