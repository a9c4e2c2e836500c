// Defines the bodies of the devices subsystem's rows of the command table.
#pragma once

#include "common/command.hpp"

namespace cvl {

void register_devices_commands(CommandRegistry& registry);

}  // namespace cvl
