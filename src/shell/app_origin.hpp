// The app's own origin: the custom URI scheme that serves the embedded web
// application, and what the main window may navigate to.
#pragma once

#include <string>
#include <string_view>

namespace cvl {

inline constexpr std::string_view kAppScheme = "cvl";
inline constexpr std::string_view kAppOrigin = "cvl://localhost";
// The main window's page.
inline constexpr std::string_view kAppStartUrl = "cvl://localhost/index.html";
// User scripts are limited to documents matching this pattern.
inline constexpr std::string_view kAppUrlPattern = "cvl://localhost/*";

// True when `uri` is a document of the app's own origin.
bool is_app_uri(std::string_view uri);

// True for a mailto: link with no control characters (it reaches the mail
// handler as one argument, never through a shell).
bool is_mailto_uri(std::string_view uri);

enum class NavigationDecision {
  allow,            // the app's own pages
  open_in_browser,  // http(s) links: the user's browser, never the main window
  open_mail,        // mailto: links: the desktop's mail handler
  refuse,           // anything else
};

// For a load the main frame has started (authoritative: only the main
// frame's loads are seen there).
NavigationDecision main_window_navigation(std::string_view uri);

// For a navigation request of any frame (the request does not say which):
// frame documents the content security policy admits (about:, data:, blob:,
// https, http on localhost and 127.0.0.1) go ahead, and when the main frame
// is the one loading them, main_window_navigation stops that load as it
// starts; other http targets and mail links go to the desktop (the page's
// policy blocks them in its own frames, though not in the frames of a
// frame: the shell hands them over only on a tap or click, and lets an
// untapped one go ahead, see station_shell.cpp); the rest is refused.
NavigationDecision navigation_request(std::string_view uri);

}  // namespace cvl
