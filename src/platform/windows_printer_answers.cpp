/*
 * Turns the exit code and text of a finished PowerShell run into the printer platform's values.
 * Listings and Bluetooth jobs look at the exit code first; raw jobs and set-up steps go by the
 * printed words, whatever the exit code. Words are matched as case-sensitive substrings, so the
 * tests are ordered where one marker contains another, and the words must stay in step with the
 * scripts that print them. Nothing is kept between calls.
 */
#include "platform/windows_printer_answers.hpp"

#include "common/json_reader.hpp"
#include "common/text.hpp"
#include "platform/powershell_values.hpp"

namespace cvl {

namespace {

bool has(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

InstalledPrinter printer_of(const json& entry) {
  InstalledPrinter p;
  p.name = json_text_field(entry, "Name");
  p.port = json_text_field(entry, "PortName");
  p.driver = json_text_field(entry, "DriverName");
  // The key is checked first because reading through a const json needs it to be present. The
  // status may be text or a number: text is taken without its quotes, and a number such as 3
  // becomes "3".
  if (entry.is_object() && entry.contains("PrinterStatus")) {
    const auto& status = entry["PrinterStatus"];
    p.status = status.is_string() ? status.get<std::string>() : status.dump();
  }
  return p;
}

// The exit code and both streams travel with the kind, so a caller can still log or show what the
// run said.
ProvisioningOutcome outcome(ProvisioningOutcome::Kind kind, const PowerShellOutput& run) {
  return ProvisioningOutcome{kind, static_cast<int>(run.exit_code), utf8_lossy(run.out), utf8_lossy(run.err)};
}

ProvisioningOutcome::Kind test_page_kind(ProvisioningStep step, const std::string& out) {
  using Kind = ProvisioningOutcome::Kind;
  switch (step) {
    case ProvisioningStep::add_printer:
      // "SUCCESS_EXISTS" also contains "SUCCESS", so the longer word decides between the two good
      // outcomes.
      if (has(out, "SUCCESS")) return has(out, "SUCCESS_EXISTS") ? Kind::exists : Kind::added;
      if (has(out, "NO_DRIVER")) return Kind::no_driver;
      if (has(out, "NO_PORT")) return Kind::no_port;
      return Kind::failed;
    case ProvisioningStep::add_fallback_printer:
      if (has(out, "SUCCESS")) return has(out, "SUCCESS_EXISTS") ? Kind::exists : Kind::added;
      return Kind::failed;
    case ProvisioningStep::verify_printer:
      return has(out, "VERIFIED") ? Kind::exists : Kind::not_found;
    case ProvisioningStep::add_port:
      // "PORT_ADD_FAILED" contains neither "PORT_ADDED" nor "PORT_EXISTS", so it ends as failed.
      if (has(out, "PORT_ADDED")) return Kind::added;
      return has(out, "PORT_EXISTS") ? Kind::exists : Kind::failed;
  }
  return Kind::failed;
}

ProvisioningOutcome::Kind driver_install_kind(ProvisioningStep step, const std::string& out) {
  using Kind = ProvisioningOutcome::Kind;
  switch (step) {
    case ProvisioningStep::add_printer:
      if (has(out, "successfully")) return Kind::added;
      if (has(out, "already exists")) return Kind::exists;
      return has(out, "No suitable driver found") ? Kind::no_driver : Kind::failed;
    case ProvisioningStep::add_fallback_printer:
      if (has(out, "Failed to add printer")) return Kind::failed;
      if (has(out, "added")) return Kind::added;
      return has(out, "exists") ? Kind::exists : Kind::failed;
    case ProvisioningStep::verify_printer:
      // The colon and space are part of the marker here; the test page's bare "VERIFIED" would not
      // count.
      return has(out, "NOT_FOUND") || !has(out, "VERIFIED: ") ? Kind::not_found : Kind::exists;
    case ProvisioningStep::add_port:
      // Adding a port has one set of marker words, whichever set-up asks.
      return test_page_kind(step, out);
  }
  return Kind::failed;
}

}  // namespace

PrinterListing read_printer_listing(const PowerShellOutput& run) {
  PrinterListing listing;
  if (run.exit_code != 0) {
    listing.state = PrinterListing::State::failed;
    listing.problem = utf8_lossy(run.err);
    return listing;
  }
  std::string out = utf8_lossy(run.out);
  auto text = trim_ascii(out);
  // ConvertTo-Json prints nothing when no printer was piped into it, so blank output is not a
  // parse error.
  if (text.empty()) return listing;
  auto parsed = parse_json_text(text, /*refuse_duplicates=*/false);
  if (!parsed) {
    listing.state = PrinterListing::State::unreadable;
    listing.problem = parsed.error();
    return listing;
  }
  // JSON that is neither an object nor an array adds no printers and is not reported as
  // unreadable.
  if (parsed->is_object()) listing.printers.push_back(printer_of(*parsed));
  if (parsed->is_array())
    for (const auto& entry : *parsed) listing.printers.push_back(printer_of(entry));
  return listing;
}

RawJobOutcome read_raw_job_answer(const PowerShellOutput& run) {
  std::string out = utf8_lossy(run.out);
  if (has(out, "SUCCESS")) return {RawJobOutcome::Kind::printed, ""};
  if (has(out, "ERROR")) {
    std::string message = out;
    auto first = out.find("ERROR:");
    if (first != std::string::npos) {
      // Skips the six characters of "ERROR:". From "ERROR: a ERROR: b" the message is "a"; with no
      // second marker it runs to the end of the output.
      auto start = first + 6;
      auto next = out.find("ERROR:", start);
      message =
          std::string(trim_ascii(out.substr(start, next == std::string::npos ? std::string::npos : next - start)));
    }
    auto kind = has(out, "Printer not found") ? RawJobOutcome::Kind::printer_not_found : RawJobOutcome::Kind::failed;
    return {kind, message};
  }
  auto answer = trim_ascii(out);
  // PowerShell that never ran prints nothing; the job did not reach the spooler.
  if (answer.empty()) return {RawJobOutcome::Kind::no_answer, ""};
  // Texts such as "WritePrinter failed: Error code 5, Written: 0" arrive here, since they hold
  // neither "SUCCESS" nor the upper-case "ERROR"; the whole text becomes the message.
  return {RawJobOutcome::Kind::failed, std::string(answer)};
}

RawJobOutcome read_bluetooth_answer(const PowerShellOutput& run) {
  if (run.exit_code != 0) return {RawJobOutcome::Kind::failed, utf8_lossy(run.err)};
  // Nothing was printed when no port was found.
  if (has(utf8_lossy(run.out), "No Bluetooth COM port found")) return {RawJobOutcome::Kind::no_device, ""};
  return {RawJobOutcome::Kind::printed, ""};
}

ProvisioningOutcome read_provisioning_answer(PrinterSetup setup, ProvisioningStep step, const PowerShellOutput& run) {
  // The text is decoded here to choose the kind; outcome() decodes the streams again for the
  // answer.
  std::string out = utf8_lossy(run.out);
  auto kind = setup == PrinterSetup::test_page ? test_page_kind(step, out) : driver_install_kind(step, out);
  return outcome(kind, run);
}

}  // namespace cvl
