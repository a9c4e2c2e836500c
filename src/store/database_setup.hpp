// Start of the local store: opens (or creates) the database in the
// application-data folder, brings its schema up to date, registers it as a
// managed state and starts the sync worker. Blocks until ready; a database
// that cannot be opened or prepared ends the program with a message.
#pragma once

#include <filesystem>
#include <memory>

#include "common/host_context.hpp"
#include "common/result.hpp"
#include "store/database.hpp"

namespace cvl {

inline constexpr std::string_view kLocalDatabaseFileName = "corvella.local.sqlite";

// The folder the database lives in: `app_data_dir`, else the current folder,
// else ".".
std::filesystem::path local_database_folder(const std::filesystem::path& app_data_dir);

// Creates the folder (a failure is only reported on standard error), opens
// the pool on `corvella.local.sqlite` in it and migrates the schema. Error:
// the start-up message and its cause ("failed to open local sqlite db: ...").
// `options.file` is replaced; the other settings are kept (tests shorten the
// acquire time-out).
Result<DbState> open_local_database(const std::filesystem::path& folder, DbOptions options = {});

// The store's start-up step: open_local_database on the context's folder,
// then register DbState and start the sync worker. Ends the process after writing the message to standard
// error when the database cannot be opened or migrated.
void database_setup(HostContext& context);

}  // namespace cvl
