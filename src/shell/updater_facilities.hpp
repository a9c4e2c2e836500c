// The updater's facilities for the page:
//   "updater.check"   {} → {shouldUpdate, manifest (or null), version (or null)}
//   "updater.install" {} → {installed, version (or null)}
// While they run, the calling window's page gets "updater-status" events:
//   {status: "PENDING"}, {status: "DOWNLOADING", chunkLength, contentLength (or null)},
//   {status: "DONE"}, {status: "ERROR", error}, {status: "UPTODATE"}.
#pragma once

#include "common/json.hpp"
#include "shell/facility_registry.hpp"
#include "shell/updater/updater.hpp"

namespace cvl {

inline constexpr const char* kUpdaterStatusEvent = "updater-status";

// The event payload of one status.
json to_json(const UpdateStatus& status);

// `updater` must outlive the registry.
void register_updater_facilities(FacilityRegistry& registry, Updater& updater);

}  // namespace cvl
