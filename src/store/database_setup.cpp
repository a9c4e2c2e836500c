#include "store/database_setup.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <system_error>

#include "common/log.hpp"
#include "common/private_files.hpp"
#include "store/schema_migration.hpp"
#include "store/sync_queue.hpp"
#include "store/sync_worker.hpp"

namespace cvl {

std::filesystem::path local_database_folder(const std::filesystem::path& app_data_dir) {
  if (!app_data_dir.empty()) return app_data_dir;
  std::error_code ec;
  auto current = std::filesystem::current_path(ec);
  if (ec || current.empty()) return ".";
  return current;
}

Result<DbState> open_local_database(const std::filesystem::path& folder, DbOptions options) {
  if (auto failed = make_private_folder(folder); !failed.empty()) log_err("Failed to create app data dir: " + failed);
  options.file = folder / kLocalDatabaseFileName;
#ifndef _WIN32
  // Made empty and private before SQLite sees it: SQLite would create it
  // readable by every local user, and gives its WAL the database's mode.
  if (const int fd = ::open(options.file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
#endif
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) make_private_file(options.file.string() + suffix);
  auto db = DbState::open(options);
  if (!db) return error("failed to open local sqlite db: " + db.error());
  if (auto migrated = migrate_local_database(*db); !migrated) return migrated.take_error();
  // Orders that earlier versions gave up during an outage go to the cloud
  // after all; a failure here leaves them as they were.
  if (auto back = recover_stranded_sync_items(*db); back && *back > 0)
    log_out("\xF0\x9F\x93\xA4 " + std::to_string(*back) + " outbox item(s) given up during an outage are due again");
  return db;
}

void database_setup(HostContext& context) {
  auto db = open_local_database(local_database_folder(context.app_data_dir));
  if (!db) {
    log_err(db.error());
    std::exit(1);
  }
  auto db_state = std::make_shared<DbState>(*db);
  context.states.manage(db_state);

  start_sync_worker(context.runtime, *db_state);
}

}  // namespace cvl
