// The service's own hosts, as settings: the cloud host that the page's HTTP
// facility admits under https (and the first update endpoint uses), and the
// second update host. Each is read from the environment once, with the
// built-in value as the default.
#pragma once

#include <string>

namespace cvl {

// CVL_CLOUD_HOST when set to a plain host name (letters, digits, "-", "."),
// else "api.corvella.app".
const std::string& cloud_host();

// CVL_UPDATE_HOST when set to a plain host name, else "updates.corvella.app".
const std::string& second_update_host();

// True for a non-empty host name of letters, digits, "-" and "." only, not
// starting with "-".
bool is_plain_host_name(const std::string& host);

}  // namespace cvl
