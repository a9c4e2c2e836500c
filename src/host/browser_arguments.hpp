// The web view's extra browser arguments: touch events, touch drag and drop
// and smooth scrolling on, pinch zoom off. They travel through the
// environment variable WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS, which is set at
// start before any web view exists.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cvl {

inline constexpr std::string_view kBrowserArgumentsVariable = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";

// The constant argument text (196 characters).
std::string_view browser_arguments();

// The variable's new value given its current one (nullopt when unset): the
// current value untouched, one blank and the arguments, when the current
// value is valid UTF-8 and holds more than white space; else the arguments
// alone.
std::string browser_arguments_value(std::optional<std::string_view> current);

// Reads the variable and sets it to browser_arguments_value in this process.
void apply_browser_arguments();

}  // namespace cvl
