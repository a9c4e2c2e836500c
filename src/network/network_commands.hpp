// Defines the bodies of the network subsystem's rows of the command table.
#pragma once

#include "common/command.hpp"

namespace cvl {

void register_network_commands(CommandRegistry& registry);

}  // namespace cvl
