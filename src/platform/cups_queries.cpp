#include "platform/cups_queries.hpp"

#include <sstream>

#include "common/process.hpp"
#include "common/text.hpp"

namespace cvl {

namespace {

std::optional<std::string> run_client(const std::vector<std::string>& argv) {
  ProcessOptions options;
  options.set_env["LC_ALL"] = "C";
  options.timeout = std::chrono::seconds(30);
  auto out = run_process(argv, options);
  if (!out || out->exit_code != 0) return std::nullopt;
  return utf8_lossy(out->out);
}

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

}  // namespace

std::optional<std::vector<CupsQueue>> cups_queues() {
  auto text = run_client({"lpstat", "-v"});
  if (!text) return std::nullopt;
  std::vector<CupsQueue> queues;
  for (const auto& line : lines_of(*text))
    if (auto q = parse_device_line(line)) queues.push_back(*q);
  if (queues.empty()) return queues;
  // "printer NAME disabled since ..." marks a stopped queue; the indented
  // lines after it belong to that queue ("\tDescription: ...").
  if (auto states = run_client({"lpstat", "-l", "-p"})) {
    CupsQueue* current = nullptr;
    for (const auto& line : lines_of(*states)) {
      if (starts_with(line, "printer ")) {
        current = nullptr;
        for (auto& q : queues) {
          if (!starts_with(line, "printer " + q.name + " ")) continue;
          current = &q;
          if (line.find(" disabled") != std::string::npos) q.enabled = false;
        }
        continue;
      }
      auto text = trim_ascii(line);
      if (current != nullptr && starts_with(text, "Description:"))
        current->description = std::string(trim_ascii(text.substr(12)));
    }
  }
  return queues;
}

std::optional<std::string> cups_queue_uri(const std::string& queue_name) {
  auto text = run_client({"lpstat", "-v", queue_name});
  if (!text) return std::nullopt;
  for (const auto& line : lines_of(*text)) {
    auto q = parse_device_line(line);
    if (q && q->name == queue_name) return q->device_uri;
  }
  return std::nullopt;
}

std::vector<std::string> cups_usb_device_uris() {
  std::vector<std::string> uris;
  auto text = run_client({"lpinfo", "-v"});
  if (!text) return uris;
  for (const auto& line : lines_of(*text)) {
    auto space = line.find(' ');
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
  for (unsigned char c : printer_name) {
    bool keep =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    out += keep ? static_cast<char>(c) : '_';
  }
  if (out.size() > 127) out.resize(127);
  if (out.empty()) out = "Printer";
  return out;
}

}  // namespace cvl
