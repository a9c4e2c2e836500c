// The page's shell facilities (HTTP, files, paths, opening, window state,
// the save dialog, …): named handlers reached over the bridge's checked
// channel, apart from the command table. The page calls them with
// `window.__CVL_HOST__.facility(name, args)`; on the wire the name carries
// kFacilityPrefix, which no command name can hold, so the two never meet.
//
// Adding a facility (before the first page message; the registry is not
// locked, it is only read once the program runs):
//
//   registry.add_blocking("updater.check", [](const FacilityCall& call) -> Result<json> {
//     // runs on the blocking pool; call.args, call.window_label
//     return json{{"available", false}};
//   });
//
// `add` takes a handler that answers `call.answer` itself, exactly once, from
// any thread (for work that is already asynchronous). Events for the page go
// through `call.events` (see host_events.hpp).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/dispatcher.hpp"
#include "common/json_reader.hpp"
#include "common/result.hpp"

namespace cvl {

class HostEvents;
class Runtime;

// The marker that turns a bridge message's name into a facility call.
inline constexpr std::string_view kFacilityPrefix = "facility:";

struct FacilityCall {
  std::string name;  // without the prefix: "http.fetch"
  json args;
  // The window whose page made the call.
  std::string window_label;
  AnswerFn answer;
  Runtime* runtime = nullptr;
  HostEvents* events = nullptr;  // may be null in tests
};

using FacilityHandler = std::function<void(FacilityCall call)>;
using FacilityBody = std::function<Result<json>(const FacilityCall& call)>;

class FacilityRegistry {
 public:
  FacilityRegistry(Runtime& runtime, HostEvents* events) : runtime_(runtime), events_(events) {}

  // A later handler of the same name replaces the earlier one.
  void add(std::string name, FacilityHandler handler);
  // `body` runs on the runtime's blocking pool; its result is the answer, and
  // an escaping exception becomes an error text.
  void add_blocking(std::string name, FacilityBody body);
  // As add_blocking, on the runtime's pool for the page's HTTP requests: a
  // cloud that never answers fills that pool, not the one printers and
  // devices wait on.
  void add_http(std::string name, FacilityBody body);

  bool contains(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

  // Runs the facility `call.name`; an unknown one answers
  // "facility {name} not found".
  void invoke(FacilityCall call) const;

  Runtime& runtime() const { return runtime_; }
  HostEvents* events() const { return events_; }

  // What a facility holds for a page (sockets, agents) belongs to the one
  // document that asked for it: `listener` hears when the window `label`
  // shows a new document (a reload) or has closed. Added at registration.
  void on_document_gone(std::function<void(std::string_view label)> listener);
  void document_gone(std::string_view label) const;

 private:
  Runtime& runtime_;
  HostEvents* events_;
  std::map<std::string, FacilityHandler, std::less<>> handlers_;
  std::vector<std::function<void(std::string_view)>> document_listeners_;
};

// "invalid args `{key}` for facility `{name}`: {cause}".
std::string facility_args_text(const FacilityCall& call, std::string_view key, std::string_view cause);

// The argument `key` of a facility call as T. Absent (or the arguments are
// not an object): cause "missing required key {key}"; a value of the wrong
// type: the reader's text.
template <class T>
Result<T> facility_arg(const FacilityCall& call, std::string_view key) {
  auto it = call.args.is_object() ? call.args.find(key) : call.args.end();
  if (!call.args.is_object() || it == call.args.end())
    return error(facility_args_text(call, key, "missing required key " + std::string(key)));
  auto r = read_json<T>(*it);
  if (!r) return error(facility_args_text(call, key, r.error()));
  return r;
}

// An optional argument: absent or null gives `fallback`.
template <class T>
Result<T> facility_arg_or(const FacilityCall& call, std::string_view key, T fallback) {
  if (!call.args.is_object()) return fallback;
  auto it = call.args.find(key);
  if (it == call.args.end() || it->is_null()) return fallback;
  auto r = read_json<T>(*it);
  if (!r) return error(facility_args_text(call, key, r.error()));
  return r;
}

}  // namespace cvl
