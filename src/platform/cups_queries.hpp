// What the Linux layers ask CUPS, through its command-line clients run from
// argument vectors (LC_ALL=C so the answers are the untranslated ones). A
// client that cannot start or fails answers as "nothing there".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cvl {

struct CupsQueue {
  std::string name;
  std::string device_uri;
  std::string description;  // the queue's description, often the printer's own name
  bool enabled = true;      // false when lpstat -p reports it disabled
};

// The queues with their device URIs (`lpstat -v`) and their descriptions
// and states (`lpstat -l -p`); nullopt when lpstat failed.
std::optional<std::vector<CupsQueue>> cups_queues();

// Whether one queue of this exact name exists (`lpstat -v NAME`), and its URI.
std::optional<std::string> cups_queue_uri(const std::string& queue_name);

// The device URIs of attached USB printers (`lpinfo -v`, class "direct").
std::vector<std::string> cups_usb_device_uris();

// "MAKE MODEL" from a usb://MAKE/MODEL?... URI, percent-decoded; empty for
// other URIs.
std::string cups_usb_uri_description(const std::string& uri);

// A CUPS queue name for a printer name: letters, digits, '.', '-' and '_'
// kept, every other byte '_' (CUPS refuses blanks, slashes, quotes, '#').
std::string cups_queue_name(const std::string& printer_name);

}  // namespace cvl
