// Insertion-ordered JSON: every object the host builds keeps its keys in the
// order they were added, so answers read the same as the page expects.
#pragma once

#include <nlohmann/json.hpp>

namespace cvl {

using json = nlohmann::ordered_json;

}  // namespace cvl
