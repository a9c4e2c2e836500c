// The process's command-line arguments, recorded once at start (program path
// first). Arguments that are not valid UTF-8 are kept with each invalid
// sequence replaced by U+FFFD.
#pragma once

#include <string>
#include <vector>

namespace cvl {

void set_process_arguments(int argc, char** argv);
void set_process_arguments(std::vector<std::string> args);  // tests
const std::vector<std::string>& process_arguments();

}  // namespace cvl
