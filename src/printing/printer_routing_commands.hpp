// Bodies of the printer routing rows: receipt printing, the printer-port
// cache reset, the test page, printer discovery, the port list, barcodes and
// labels.
#pragma once

#include "common/command.hpp"

namespace cvl {

void register_printer_routing_commands(CommandRegistry& registry);

}  // namespace cvl
