/*
 * Picks a route for finished printer bytes from the connection text of a PrinterConfig: the
 * spooler, an HTTP POST or a Bluetooth serial port. The HTTP route runs on a libcurl loaded
 * through curl_library, keeps only the status line of the answer and discards the body. Failures
 * on each route come back as a Status with that route's own error prefix.
 */
#include "printing/printer_transport.hpp"

#include <curl/curl.h>

#include "common/curl_library.hpp"
#include "common/text.hpp"
#include "platform/printer_platform.hpp"
#include "printing/raw_printing.hpp"

namespace cvl {

namespace {

size_t keep_status_line(char* data, size_t size, size_t count, void* user) {
  auto* line = static_cast<std::string*>(user);
  std::string_view header(data, size * count);
  // libcurl passes one header line per call, without a terminating zero. If several responses
  // arrive, such as "100 Continue" before the real one, the last status line stays.
  if (starts_with(header, "HTTP/")) *line = std::string(trim_ascii(header));
  return size * count;
}

// Without a write callback libcurl would print the body to standard output. Returning less than
// the full count would abort the transfer.
size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

Status post_to_network_printer(const std::string& name, const std::string& bytes) {
  std::string why;
  const CurlLibrary* lib = curl_library(&why);
  if (lib == nullptr) return error("Network print request failed: " + why);
  CURL* curl = lib->easy_init();
  if (curl == nullptr) return error("Network print request failed: could not start the HTTP client");
  std::string url = "http://" + name + "/print";
  std::string status_line;
  curl_slist* headers = lib->slist_append(nullptr, "Content-Type: application/octet-stream");
  lib->easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Only plain HTTP: a printer name must not reach files or other schemes.
  lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  lib->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  lib->easy_setopt(curl, CURLOPT_POST, 1L);
  // libcurl does not copy this buffer, so bytes must outlive easy_perform. The size is given
  // explicitly because printer data may contain zero bytes, which would otherwise end it early.
  lib->easy_setopt(curl, CURLOPT_POSTFIELDS, bytes.data());
  lib->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
  lib->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  lib->easy_setopt(curl, CURLOPT_HEADERFUNCTION, keep_status_line);
  lib->easy_setopt(curl, CURLOPT_HEADERDATA, &status_line);
  lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_body);
  // Keeps libcurl from using signals for its time-outs, which matters in a process with several
  // threads.
  lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
  lib->easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
  CURLcode code = lib->easy_perform(curl);
  // Stays 0 when no response arrived; the transfer code is therefore checked before the status.
  long status = 0;
  lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // The request refers to this list until easy_perform returns, so it is freed only now, ahead of
  // either outcome.
  lib->slist_free_all(headers);
  lib->easy_cleanup(curl);
  if (code != CURLE_OK) return error(std::string("Network print request failed: ") + lib->easy_strerror(code));
  if (status >= 200 && status <= 299) return ok_status();
  // "HTTP/1.1 503 Service Unavailable" -> "503 Service Unavailable"
  std::string reason = std::to_string(status);
  auto blank = status_line.find(' ');
  if (blank != std::string::npos) reason = status_line.substr(blank + 1);
  return error("Network print failed: " + reason);
}

}  // namespace

PrinterConfig default_label_printer(std::uint32_t width) {
  return PrinterConfig{"POS-80", "thermal", "usb", "80mm", width};
}

Status send_to_printer(const PrinterConfig& printer, const std::string& bytes) {
  // The kinds are compared exactly, in lower case: "USB" would reach the unsupported-type error at
  // the end.
  if (printer.connection == "usb") return print_raw_through_spooler(printer.name, bytes);
  if (printer.connection == "network") return post_to_network_printer(printer.name, bytes);
  if (printer.connection == "bluetooth") {
    auto sent = printer_platform().send_bluetooth(bytes);
    // A missing device gets a fixed text; other failures pass on the platform's message.
    if (sent.kind == RawJobOutcome::Kind::no_device)
      return error("Bluetooth print failed: No Bluetooth COM port found");
    if (sent.kind != RawJobOutcome::Kind::printed) return error("Bluetooth print failed: " + sent.message);
    return ok_status();
  }
  return error("Unsupported printer connection type");
}

}  // namespace cvl
