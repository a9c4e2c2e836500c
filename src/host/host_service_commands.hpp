// Defines the bodies of the host's service commands: station shortcuts,
// hot-update cache files, downloads, restart, the notification sound and the
// kitchen alarm.
#pragma once

#include "common/command.hpp"

namespace cvl {

void register_host_service_commands(CommandRegistry& registry);

}  // namespace cvl
