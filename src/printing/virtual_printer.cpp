/*
 * Lower-cases a printer name, driver or port and searches it for a shared list of words, so one
 * word anywhere in the text marks it as software; the three public checks differ only in what they
 * test beyond that list.
 */
#include "printing/virtual_printer.hpp"

#include <string>

#include "common/text.hpp"

namespace cvl {

namespace {

constexpr std::string_view kSoftwareWords[] = {"onenote", "pdf", "fax", "xps", "microsoft print"};

bool contains_software_word(const std::string& lower) {
  for (auto word : kSoftwareWords)
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

bool names_software_printer(std::string_view text) {
  auto lower = ascii_lower(text);
  return contains_software_word(lower) || lower.find("virtual") != std::string::npos;
}

}  // namespace

bool is_virtual_printer_name(std::string_view name) { return names_software_printer(name); }

bool is_virtual_printer_driver(std::string_view driver) { return contains_software_word(ascii_lower(driver)); }

bool is_virtual_port(std::string_view port) {
  auto lower = ascii_lower(port);
  // These two are compared whole, so "Default" counts but "default2" does not.
  return lower == "nul:" || lower == "default" || names_software_printer(port);
}

}  // namespace cvl
