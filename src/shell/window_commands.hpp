// The page's window and display commands: full screen, closing, the monitor
// list, the two customer windows and moving the calling window to the
// customer's monitor. The first monitor listed counts as the primary one and
// the second as the customer's, whatever the system's primary flag says.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command.hpp"
#include "shell/window_ops.hpp"

namespace cvl {

inline constexpr std::string_view kCustomerDisplayLabel = "customer-display";
inline constexpr std::string_view kCustomerMiniLabel = "customer-mini";

// "index.html?mode=customer", plus "&view={view}" when a view is given.
std::string customer_display_url(std::optional<std::string_view> view);

// The monitor at index 1 when there are two or more, the only one when there
// is one, none when there are none.
std::optional<MonitorInfo> pick_customer_monitor(const std::vector<MonitorInfo>& monitors);

// The window the monitor list is seen from: "main", else the first window
// the shell holds; none when there is no window.
std::optional<std::string> reference_window(const std::vector<std::string>& labels);

// The answer of list_monitors: {index, name, width, height, primary} each.
json monitor_entries(const std::vector<MonitorInfo>& monitors);

// Defines the eight window commands, acting through `ops` (which must
// outlive the registry).
void register_window_commands(CommandRegistry& registry, WindowOps& ops);

}  // namespace cvl
