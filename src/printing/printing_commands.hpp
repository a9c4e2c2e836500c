// Defines the bodies of the printing subsystem's rows of the command table.
#pragma once

#include "common/command.hpp"

namespace cvl {

void register_printing_commands(CommandRegistry& registry);

}  // namespace cvl
