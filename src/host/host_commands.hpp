// Defines the bodies of the host's own commands: version, arguments, device
// mode, station package and link opening (and, as they land, shortcuts,
// hot-update files, downloads, restart and the kitchen alarm).
#pragma once

#include "common/command.hpp"

namespace cvl {

void register_host_commands(CommandRegistry& registry);

}  // namespace cvl
