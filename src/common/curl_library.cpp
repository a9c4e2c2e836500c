/*
 * Provides libcurl's functions as a table of pointers, filled once per process. On Linux load
 * opens the shared library and looks up each name; elsewhere the pointers come from the linked
 * library. Both run curl's global set-up before marking the table usable, and curl_library hands
 * out that one table or the reason there is none.
 */
#include "common/curl_library.hpp"

#include <mutex>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace cvl {

namespace {

// The runtime name of libcurl 7.16 and later (Debian's libcurl4).
constexpr const char* kLibraryName = "libcurl.so.4";

struct Loaded {
  CurlLibrary api{};
  bool ok = false;
  std::string why;
};

#if defined(__linux__)
// Stores the symbol's address in slot, taking the function type from the slot itself. Only the
// first missing name is written to why.
template <typename F>
bool resolve(void* library, const char* name, F& slot, std::string& why) {
  slot = reinterpret_cast<F>(dlsym(library, name));
  if (slot == nullptr && why.empty()) why = std::string(kLibraryName) + " has no " + name;
  return slot != nullptr;
}

Loaded load() {
  Loaded out;
  // Never closed: handles and the TLS library's state live to the exit.
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror clears its message when read and may return null, so it is read once and tested
    // before joining the text.
    const char* cause = dlerror();
    out.why = std::string("cannot load ") + kLibraryName + (cause != nullptr ? std::string(": ") + cause : "");
    return out;
  }
  CurlLibrary& a = out.api;
  // Kept out of the table, so callers cannot reach the global set-up through it.
  decltype(&::curl_global_init) global_init = nullptr;
  bool ok = resolve(library, "curl_global_init", global_init, out.why);
  // resolve stands left of && so that it runs even after an earlier failure; with ok first, the
  // remaining slots would be skipped.
  ok = resolve(library, "curl_easy_init", a.easy_init, out.why) && ok;
  ok = resolve(library, "curl_easy_cleanup", a.easy_cleanup, out.why) && ok;
  ok = resolve(library, "curl_easy_reset", a.easy_reset, out.why) && ok;
  ok = resolve(library, "curl_easy_setopt", a.easy_setopt, out.why) && ok;
  ok = resolve(library, "curl_easy_getinfo", a.easy_getinfo, out.why) && ok;
  ok = resolve(library, "curl_easy_perform", a.easy_perform, out.why) && ok;
  ok = resolve(library, "curl_easy_strerror", a.easy_strerror, out.why) && ok;
  ok = resolve(library, "curl_slist_append", a.slist_append, out.why) && ok;
  ok = resolve(library, "curl_slist_free_all", a.slist_free_all, out.why) && ok;
  ok = resolve(library, "curl_url", a.url, out.why) && ok;
  ok = resolve(library, "curl_url_cleanup", a.url_cleanup, out.why) && ok;
  ok = resolve(library, "curl_url_set", a.url_set, out.why) && ok;
  ok = resolve(library, "curl_url_get", a.url_get, out.why) && ok;
  ok = resolve(library, "curl_free", a.free, out.why) && ok;
  // One missing name is enough to stop here, before any curl code is called; out.ok is still
  // false.
  if (!ok) return out;
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    out.why = std::string(kLibraryName) + ": global set-up failed";
    return out;
  }
  out.ok = true;
  return out;
}
#else
Loaded load() {
  Loaded out;
  out.api = CurlLibrary{
      .easy_init = &::curl_easy_init,
      .easy_cleanup = &::curl_easy_cleanup,
      .easy_reset = &::curl_easy_reset,
      .easy_setopt = &::curl_easy_setopt,
      .easy_getinfo = &::curl_easy_getinfo,
      .easy_perform = &::curl_easy_perform,
      .easy_strerror = &::curl_easy_strerror,
      .slist_append = &::curl_slist_append,
      .slist_free_all = &::curl_slist_free_all,
      .url = &::curl_url,
      .url_cleanup = &::curl_url_cleanup,
      .url_set = &::curl_url_set,
      .url_get = &::curl_url_get,
      .free = &::curl_free,
  };
  out.ok = ::curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!out.ok) out.why = "libcurl: global set-up failed";
  return out;
}
#endif

}  // namespace

const CurlLibrary* curl_library(std::string* why) {
  static std::once_flag once;
  static Loaded* loaded = nullptr;  // never destroyed, like the library
  // Threads arriving during the load wait for it. A failure is stored too, so later calls give the
  // same reason without another try.
  std::call_once(once, [] { loaded = new Loaded(load()); });
  if (!loaded->ok) {
    if (why != nullptr) *why = loaded->why;
    return nullptr;
  }
  return &loaded->api;
}

}  // namespace cvl
