#include "store/store_commands.hpp"

namespace cvl {

void register_store_commands(CommandRegistry& /*registry*/) {}

}  // namespace cvl
