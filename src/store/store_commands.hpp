// Defines the bodies of the store subsystem's rows of the command table.
#pragma once

#include "common/command.hpp"

namespace cvl {

void register_store_commands(CommandRegistry& registry);

}  // namespace cvl
