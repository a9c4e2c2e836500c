// The registry of every command body the program has, joined to the table.
#pragma once

#include "common/command.hpp"

namespace cvl {

// Defines every subsystem's command bodies in `registry` (made from
// host_command_table()).
void register_all_commands(CommandRegistry& registry);

}  // namespace cvl
