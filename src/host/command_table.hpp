// The host's command table, in the dispatcher's matching order: every command
// the page can name, with its managed state and where it runs (the argument
// keys its body reads are noted beside each row).
// Each owning module defines the bodies of its rows (see register_commands).
#pragma once

#include <vector>

#include "common/command.hpp"

namespace cvl {

const std::vector<CommandRow>& host_command_table();

}  // namespace cvl
