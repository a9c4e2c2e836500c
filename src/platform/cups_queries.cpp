/*
 * Runs the CUPS command-line clients and parses their text into queues, jobs, models, options and
 * device URIs. Every query goes through run_client, which yields either the output or a
 * CupsFailure; answer_of drops the failure for callers that only need to know there was no answer.
 * Queue listing takes two steps: `lpstat -v` creates the entries, then read_states fills in their
 * states and descriptions by name. The remaining functions are plain text conversions that run no
 * client.
 */
#include "platform/cups_queries.hpp"

#include <sstream>
#include <variant>

#include "common/process.hpp"
#include "common/text.hpp"

namespace cvl {

namespace {

// The client's standard output, or why there is none.
std::variant<std::string, CupsFailure> run_client(const std::vector<std::string>& argv) {
  ProcessOptions options;
  // The parsers match English phrases such as "is idle" and "device for", so a translated answer
  // would not be recognised.
  options.set_env["LC_ALL"] = "C";
  options.set_env["LANG"] = "C";
  options.timeout = std::chrono::seconds(30);
  auto out = run_process(argv, options);
  if (!out) return CupsFailure{argv[0], false, out.error(), ""};
  // Both streams are kept, because no_destinations() looks for its phrase in either one.
  if (out->exit_code != 0)
    return CupsFailure{argv[0], true, std::string(trim_ascii(utf8_lossy(out->err))),
                       std::string(trim_ascii(utf8_lossy(out->out)))};
  return utf8_lossy(out->out);
}

std::optional<std::string> answer_of(const std::vector<std::string>& argv) {
  auto answer = run_client(argv);
  if (auto* text = std::get_if<std::string>(&answer)) return std::move(*text);
  return std::nullopt;
}

// Blank lines are kept, and a final newline adds no extra empty line. A trailing carriage return
// is cut so that it does not end up in a parsed value.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// "device for NAME: URI"
std::optional<CupsQueue> parse_device_line(const std::string& line) {
  constexpr std::string_view prefix = "device for ";
  if (!starts_with(line, prefix)) return std::nullopt;
  auto colon = line.find(": ", prefix.size());
  if (colon == std::string::npos) return std::nullopt;
  CupsQueue q;
  q.name = line.substr(prefix.size(), colon - prefix.size());
  q.device_uri = std::string(trim_ascii(line.substr(colon + 2)));
  return q;
}

// "printer NAME is idle.  enabled since ...", "printer NAME now printing
// NAME-3.  enabled since ...", "printer NAME disabled since ..."; the
// indented lines after one belong to that queue ("\tDescription: ...").
void read_states(std::vector<CupsQueue>& queues) {
  // On failure the queues stay as they were, with their states unknown, and the list itself is
  // still usable.
  auto text = answer_of({"lpstat", "-l", "-p"});
  if (!text) return;
  // Points into `queues`, so the vector must not grow or shrink during this loop.
  CupsQueue* current = nullptr;
  for (const auto& line : lines_of(*text)) {
    if (starts_with(line, "printer ")) {
      // Reset first, so that the detail lines of a printer not in the list are not credited to the
      // queue before it.
      current = nullptr;
      for (auto& q : queues) {
        // The blank after the name keeps queue "Front" from matching the line of "Front2".
        std::string lead = "printer " + q.name + " ";
        if (!starts_with(line, lead)) continue;
        current = &q;
        std::string_view rest = std::string_view(line).substr(lead.size());
        if (starts_with(rest, "disabled"))
          q.state = CupsQueue::State::disabled;
        else if (starts_with(rest, "now printing"))
          q.state = CupsQueue::State::printing;
        else if (starts_with(rest, "is idle"))
          q.state = CupsQueue::State::idle;
      }
      continue;
    }
    auto detail = trim_ascii(line);
    if (current != nullptr && starts_with(detail, "Description:"))
      current->description = std::string(trim_ascii(detail.substr(12)));
  }
}

}  // namespace

std::string cups_state_name(CupsQueue::State state) {
  // There is no default label, so a compiler can warn when a new state is added without a word for
  // it; a value outside the enum still ends as "Unknown".
  switch (state) {
    case CupsQueue::State::disabled:
      return "Offline";
    case CupsQueue::State::printing:
      return "Printing";
    case CupsQueue::State::idle:
      return "Normal";
    case CupsQueue::State::unknown:
      break;
  }
  return "Unknown";
}

bool CupsFailure::no_destinations() const {
  return reason.find("No destinations") != std::string::npos || output.find("No destinations") != std::string::npos;
}

CupsQueueList cups_queue_list(bool states) {
  CupsQueueList list;
  auto answer = run_client({"lpstat", "-v"});
  if (auto* failure = std::get_if<CupsFailure>(&answer)) {
    list.failure = std::move(*failure);
    return list;
  }
  for (const auto& line : lines_of(std::get<std::string>(answer)))
    if (auto q = parse_device_line(line)) list.queues.push_back(*q);
  // With no queues there is nothing to fill in, so the second client run is saved.
  if (states && !list.queues.empty()) read_states(list.queues);
  return list;
}

std::optional<std::vector<CupsQueue>> cups_queues() {
  auto list = cups_queue_list(true);
  if (list.failure) return std::nullopt;
  return std::move(list.queues);
}

std::optional<std::string> cups_queue_uri(const std::string& queue_name) {
  auto text = answer_of({"lpstat", "-v", queue_name});
  if (!text) return std::nullopt;
  for (const auto& line : lines_of(*text)) {
    auto q = parse_device_line(line);
    // The name is compared again, so a device line for any other queue is never taken as the
    // answer.
    if (q && q->name == queue_name) return q->device_uri;
  }
  return std::nullopt;
}

// "a='b c' d=e" as lpoptions prints it.
std::map<std::string, std::string> cups_queue_options(const std::string& queue_name) {
  // Scans the text once, one key and optional value per round. A key without '=' gets an empty
  // value, and a repeated key keeps its last one.
  std::map<std::string, std::string> out;
  auto answer = answer_of({"lpoptions", "-p", queue_name});
  if (!answer) return out;
  const std::string& text = *answer;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
    std::string key, value;
    while (i < text.size() && text[i] != '=' && text[i] != ' ' && text[i] != '\n') key += text[i++];
    if (i < text.size() && text[i] == '=') {
      ++i;
      // Holds the quote character that is open, or 0 outside quotes. Only the same character
      // closes it, so "it's" in double quotes keeps its apostrophe, and blanks inside quotes do
      // not end the value.
      char quote = 0;
      while (i < text.size()) {
        char c = text[i];
        if (quote != 0) {
          if (c == quote)
            quote = 0;
          else
            value += c;
        } else if (c == '\'' || c == '"') {
          quote = c;
        } else if (c == '\\' && i + 1 < text.size()) {
          value += text[++i];
        } else if (c == ' ' || c == '\n') {
          break;
        } else {
          value += c;
        }
        ++i;
      }
    }
    // The key is empty when only trailing blanks were left, or when a word began with '='; neither
    // is stored.
    if (!key.empty()) out[key] = value;
  }
  return out;
}

// "NAME-ID user size date..." lines.
std::vector<CupsJob> cups_jobs(const std::vector<CupsQueue>& queues) {
  std::vector<CupsJob> jobs;
  auto text = answer_of({"lpstat", "-o"});
  if (!text) return jobs;
  for (const auto& line : lines_of(*text)) {
    std::istringstream in(line);
    std::string job, user, size;
    in >> job >> user >> size;
    for (const auto& q : queues) {
      if (!starts_with(job, q.name + "-")) continue;
      CupsJob j{q.name, job.substr(q.name.size() + 1), 0};
      // Only digits count: "1024" builds up as 1, 10, 102, 1024, and a missing size stays 0.
      for (char c : size)
        if (c >= '0' && c <= '9') j.size = j.size * 10 + (c - '0');
      jobs.push_back(std::move(j));
      break;
    }
  }
  return jobs;
}

bool cups_scheduler_running() {
  auto text = answer_of({"lpstat", "-r"});
  // Looks for the negative phrase because "is not running" also contains "running". A client that
  // failed counts as not running.
  return text && text->find("not running") == std::string::npos;
}

// "MODEL-NAME DESCRIPTION" lines.
std::optional<std::vector<std::string>> cups_models() {
  auto text = answer_of({"lpinfo", "-m"});
  if (!text) return std::nullopt;
  std::vector<std::string> models;
  for (const auto& line : lines_of(*text)) {
    auto entry = trim_ascii(line);
    if (entry.empty()) continue;
    auto blank = entry.find(' ');
    // Drops the first word, the model's identifier, and keeps the rest; an entry of a single word
    // is kept whole.
    models.emplace_back(blank == std::string_view::npos ? entry : entry.substr(blank + 1));
  }
  return models;
}

std::vector<std::string> cups_usb_device_uris() {
  std::vector<std::string> uris;
  auto text = answer_of({"lpinfo", "-v"});
  if (!text) return uris;
  for (const auto& line : lines_of(*text)) {
    auto space = line.find(' ');
    // The first word is the device class. Direct devices that are not on USB are dropped by the
    // scheme test below.
    if (space == std::string::npos || line.substr(0, space) != "direct") continue;
    std::string uri(trim_ascii(line.substr(space + 1)));
    if (starts_with(uri, "usb://")) uris.push_back(uri);
  }
  return uris;
}

std::string cups_usb_uri_description(const std::string& uri) {
  if (!starts_with(uri, "usb://")) return {};
  std::string rest = uri.substr(6);
  auto query = rest.find('?');
  if (query != std::string::npos) rest.resize(query);
  std::string out = percent_decode(rest);
  for (auto& c : out)
    if (c == '/') c = ' ';
  return std::string(trim_ascii(out));
}

std::string cups_queue_name(const std::string& printer_name) {
  std::string out;
  // Works byte by byte, so a two-byte UTF-8 letter becomes two underscores. Different names can
  // meet in one result: "A B" and "A_B" both give "A_B".
  for (unsigned char c : printer_name) {
    bool keep =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    out += keep ? static_cast<char>(c) : '_';
  }
  // CUPS allows at most 127 characters in a queue name. Only ASCII is left here, so the cut cannot
  // split a character.
  if (out.size() > 127) out.resize(127);
  if (out.empty()) out = "Printer";
  return out;
}

}  // namespace cvl
