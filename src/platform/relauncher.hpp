// Starting the program anew, for the restart command. Windows hands the
// relaunch to a detached "powershell" that starts the executable (without
// arguments) half a second later; Linux re-executes the program with the
// arguments it was started with, once this process has ended. The caller
// ends the process afterwards.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "common/result.hpp"

namespace cvl {

class Relauncher {
 public:
  virtual ~Relauncher() = default;
  // Arranges for `executable` to start again; does not wait for it.
  virtual Status relaunch(const std::filesystem::path& executable) = 0;
};

std::unique_ptr<Relauncher> make_windows_relauncher();
std::unique_ptr<Relauncher> make_linux_relauncher();
// The one for cvl::current_platform().
std::unique_ptr<Relauncher> make_relauncher();

// "Start-Sleep -Milliseconds 500; Start-Process -FilePath '<path>'".
std::string windows_relaunch_script(const std::filesystem::path& executable);

}  // namespace cvl
