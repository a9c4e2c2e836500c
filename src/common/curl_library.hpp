// libcurl's entry points, loaded on first use. On Linux the library is opened
// when the first request or URL needs it rather than linked: libcurl brings
// about a dozen libraries of its own (GnuTLS, LDAP, RTMP, SSH), whose loading,
// relocation and start-up code would otherwise run in every station at start,
// also in one that sits on its sign-in dialog and never speaks HTTP.
#pragma once

#include <curl/curl.h>

#include <string>

namespace cvl {

struct CurlLibrary {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_free) free;
};

// The loaded library, its global set-up done; nullptr when it cannot be
// loaded, and then `why` (when given) says so. Thread-safe; loads once.
const CurlLibrary* curl_library(std::string* why = nullptr);

}  // namespace cvl
