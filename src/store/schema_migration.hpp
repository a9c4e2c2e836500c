// The local database's schema: creates the seven tables and their indexes
// and brings a file of an older layout up to date, step by step in a fixed
// order. Running it again on an up-to-date file changes nothing.
//
// A failure of a step that start-up depends on answers "{message}: {cause}"
// (for example "failed creating orders table: disk I/O error"); failures of
// the other steps are dropped and the next step runs.
#pragma once

#include "common/result.hpp"
#include "store/database.hpp"

namespace cvl {

Status migrate_local_database(const DbState& db);

}  // namespace cvl
