#include "printing/printing_commands.hpp"

namespace cvl {

void register_printing_commands(CommandRegistry& /*registry*/) {}

}  // namespace cvl
