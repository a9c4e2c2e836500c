// What start-up hands to the services it starts (the database setup, the
// sync worker, the LAN server): the managed states to register into, the
// runtime, the shell and the application-data folder.
#pragma once

#include <filesystem>

#include "common/managed_states.hpp"

namespace cvl {

class Runtime;
class ShellApi;

struct HostContext {
  ManagedStates& states;
  Runtime& runtime;
  ShellApi* shell;  // nullptr in tests without a window
  std::filesystem::path app_data_dir;
};

}  // namespace cvl
