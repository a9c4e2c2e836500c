// The host's command table, in the dispatcher's matching order: every command
// the page can name, with its argument keys, managed state and where it runs.
// Each owning module defines the bodies of its rows (see register_commands).
#pragma once

#include <vector>

#include "common/command.hpp"

namespace cvl {

const std::vector<CommandRow>& host_command_table();

}  // namespace cvl
