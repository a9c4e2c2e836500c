#include "network/network_commands.hpp"

namespace cvl {

void register_network_commands(CommandRegistry& /*registry*/) {}

}  // namespace cvl
