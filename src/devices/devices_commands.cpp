#include "devices/devices_commands.hpp"

namespace cvl {

void register_devices_commands(CommandRegistry& /*registry*/) {}

}  // namespace cvl
