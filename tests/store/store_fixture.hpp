// A migrated local database in a fresh folder, and a way to call the store's
// command bodies the way the dispatcher does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/command.hpp"
#include "host/command_table.hpp"
#include "store/database_setup.hpp"
#include "store/store_commands.hpp"
#include "temp_folder.hpp"

namespace cvl::testing {

inline DbState open_migrated(const std::filesystem::path& folder) {
  auto db = open_local_database(folder);
  EXPECT_TRUE(db.ok()) << (db ? "" : db.error());
  return std::move(db).value();
}

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() : registry_(host_command_table()) {
    register_store_commands(registry_);
    db_ = std::make_shared<DbState>(open_migrated(dir_.path()));
    states_.manage(db_);
  }

  // Runs the named body in place, as the dispatcher's task would.
  Result<json> call(const std::string& name, json args = json::object()) {
    auto entry = registry_.find(name);
    if (!entry) return error(command_not_found_text(name));
    CommandContext ctx(*entry->row, std::move(args), &states_, nullptr, "main");
    return (*entry->body)(ctx);
  }

  std::int64_t count(const std::string& sql, const SqlParams& params = {}) {
    auto row = db_->query_one(sql, params);
    EXPECT_TRUE(row.ok()) << (row ? "" : row.error());
    return row ? *row->at(0).integer() : -1;
  }

  TempFolder dir_;
  CommandRegistry registry_;
  ManagedStates states_;
  std::shared_ptr<DbState> db_;
};

}  // namespace cvl::testing
