/*
 * Connects the updater to the page: each call gives it a sink that forwards statuses as events to
 * the calling window, and the final result becomes the JSON answer.
 */
#include "shell/updater_facilities.hpp"

#include "shell/host_events.hpp"

namespace cvl {

namespace {

UpdateStatusSink sink_for(const FacilityCall& call) {
  HostEvents* events = call.events;
  // Copied, because the sink must not depend on the lifetime of the call. Without an event channel
  // the sink is empty.
  std::string label = call.window_label;
  if (events == nullptr) return {};
  return [events, label](const UpdateStatus& s) { events->emit_to(label, kUpdaterStatusEvent, to_json(s)); };
}

}  // namespace

json to_json(const UpdateStatus& s) {
  json j = json::object();
  j["status"] = s.event;
  if (s.event == "DOWNLOADING") {
    j["chunkLength"] = s.chunk_length;
    // An unknown total goes out as null, so the page can tell it from a length of 0.
    j["contentLength"] = s.content_length ? json(*s.content_length) : json(nullptr);
  } else if (s.event == "ERROR") {
    j["error"] = s.error;
  }
  return j;
}

void register_updater_facilities(FacilityRegistry& registry, Updater& updater) {
  registry.add_blocking("updater.check", [&updater](const FacilityCall& call) -> Result<json> {
    CVL_TRY(checked, updater.check(sink_for(call)));
    json j = json::object();
    j["shouldUpdate"] = checked.should_update;
    j["manifest"] = checked.manifest ? to_json(*checked.manifest) : json(nullptr);
    j["version"] = checked.manifest ? json(checked.manifest->version) : json(nullptr);
    return j;
  });
  registry.add_blocking("updater.install", [&updater](const FacilityCall& call) -> Result<json> {
    CVL_TRY(staged, updater.install(sink_for(call)));
    json j = json::object();
    // Success with nothing staged answers installed false and version null; a failure returns the
    // error instead.
    j["installed"] = staged.has_value();
    j["version"] = staged ? json(staged->version) : json(nullptr);
    return j;
  });
}

}  // namespace cvl
