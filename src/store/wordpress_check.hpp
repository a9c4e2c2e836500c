// The WordPress credentials check (`sync_with_wordpress`): one authenticated
// GET of the site's products endpoint, reporting whether the site accepted
// it. Nothing is read from the answer but its status, and nothing is stored
// or logged. The credentials travel only over https, or to this machine, and
// never follow a redirect to another scheme, host or port.
#pragma once

#include <string>

#include "common/command.hpp"
#include "common/result.hpp"

namespace cvl {

// "WordPress sync successful", "Failed to connect: <cause>" or
// "WordPress sync failed: <status> <reason>".
Result<std::string> check_wordpress_credentials(const std::string& url, const std::string& username,
                                                const std::string& password);

// Defines `sync_with_wordpress`.
void register_wordpress_commands(CommandRegistry& registry);

}  // namespace cvl
