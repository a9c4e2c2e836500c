// Start of the local store: opens (or creates) the database in the
// application-data folder, brings its schema up to date, registers the
// managed states and starts the sync worker. Blocks until ready; a database
// that cannot be opened or prepared ends the program with a message.
#pragma once

#include "common/host_context.hpp"

namespace cvl {

void database_setup(HostContext& context);

}  // namespace cvl
