#include "store/database_setup.hpp"

namespace cvl {

void database_setup(HostContext& /*context*/) {}

}  // namespace cvl
