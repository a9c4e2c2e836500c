// The one rule for software printers (PDF and XPS writers, fax, note-taking
// apps): they accept jobs but put nothing on paper, so receipts, test pages,
// discovery and the hardware scan all pass them over.
//
// The Windows printer scripts carry their own copy of these words in their
// script text; this is the rule for everything the host decides itself.
#pragma once

#include <string_view>

namespace cvl {

// A printer name containing (any case) onenote, pdf, fax, xps, virtual or
// "microsoft print".
bool is_virtual_printer_name(std::string_view name);

// A driver name containing the same words except "virtual": the test page
// sets printers up with a driver named "...Virtual..." when no raw or text
// driver exists, and those printers are real ones.
bool is_virtual_printer_driver(std::string_view driver);

// "nul:" or "default" (any case), or a port containing a word of the name rule.
bool is_virtual_port(std::string_view port);

}  // namespace cvl
