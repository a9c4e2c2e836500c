/*
 * Carries out the page's window commands by turning each into a sequence of WindowOps calls.
 * Commands on the calling window take its label from the command context, while the customer
 * windows have fixed labels, so each exists at most once and is shown again when already open.
 * Monitor lookups for them go through a reference window. Steps whose result is cast to void are
 * best effort; the others end the command with their error.
 */
#include "shell/window_commands.hpp"

#include <algorithm>

namespace cvl {

// The view is appended as it stands, so it must already be fit for a URL: "sale" gives
// "index.html?mode=customer&view=sale".
std::string customer_display_url(std::optional<std::string_view> view) {
  std::string url = "index.html?mode=customer";
  if (view) url += "&view=" + std::string(*view);
  return url;
}

std::optional<MonitorInfo> pick_customer_monitor(const std::vector<MonitorInfo>& monitors) {
  if (monitors.size() >= 2) return monitors[1];
  if (monitors.size() == 1) return monitors[0];
  return std::nullopt;
}

std::optional<std::string> reference_window(const std::vector<std::string>& labels) {
  if (std::find(labels.begin(), labels.end(), "main") != labels.end()) return std::string("main");
  if (labels.empty()) return std::nullopt;
  return labels.front();
}

json monitor_entries(const std::vector<MonitorInfo>& monitors) {
  json out = json::array();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const MonitorInfo& m = monitors[i];
    json entry = json::object();
    entry["index"] = i;
    entry["name"] = m.name ? json(*m.name) : json(nullptr);
    entry["width"] = m.width;
    entry["height"] = m.height;
    entry["primary"] = i == 0;
    out.push_back(std::move(entry));
  }
  return out;
}

namespace {

// The monitor list is asked for through a window, so with no window open there is nothing to ask
// and the call fails.
Result<std::vector<MonitorInfo>> main_window_monitors(WindowOps& ops) {
  auto label = reference_window(ops.window_labels());
  if (!label) return error("No main window");
  return ops.monitors(*label);
}

// A failed lookup counts as no monitor, so the customer display still opens, just without being
// placed.
std::optional<MonitorInfo> customer_monitor(WindowOps& ops) {
  auto monitors = main_window_monitors(ops);
  if (!monitors) return std::nullopt;
  return pick_customer_monitor(*monitors);
}

// Success becomes a JSON null, the answer of commands that have nothing to report.
Result<json> prefixed(const Status& s, std::string_view prefix) {
  if (!s) return error(std::string(prefix) + s.error());
  return json(nullptr);
}

Result<json> open_customer_display(WindowOps& ops) {
  const std::string label(kCustomerDisplayLabel);
  if (ops.window_exists(label)) {
    // The move comes before full screen, so that the window fills the monitor it was moved to. The
    // monitor is looked up again on each call, since screens may have been plugged in or removed.
    if (auto m = customer_monitor(ops)) (void)ops.move_window(label, m->x, m->y);
    if (auto step = ops.show_window(label); !step) return step.take_error();
    if (auto step = ops.focus_window(label); !step) return step.take_error();
    if (auto step = ops.set_fullscreen(label, true); !step) return step.take_error();
    return json(nullptr);
  }
  // Looked up before the window is made: without a "main" window the reference is the first label
  // listed, and the new window must not become its own reference.
  auto monitor = customer_monitor(ops);
  WindowSpec spec;
  spec.label = label;
  spec.page = customer_display_url(std::nullopt);
  spec.title = "Customer Display";
  spec.fullscreen = true;
  spec.decorated = false;
  spec.resizable = true;
  if (auto made = ops.create_window(spec); !made)
    return error("Failed to create customer display window: " + made.error());
  if (monitor) {
    (void)ops.move_window(label, monitor->x, monitor->y);
    (void)ops.resize_window(label, monitor->width, monitor->height);
  }
  // Asked for again although the spec has it, because the move and resize above may have taken the
  // window out of full screen. Unlike those two, a failure here is reported, with the window left
  // open.
  if (auto step = ops.set_fullscreen(label, true); !step) return step.take_error();
  return json(nullptr);
}

Result<json> open_customer_mini(WindowOps& ops) {
  const std::string label(kCustomerMiniLabel);
  if (ops.window_exists(label)) {
    // Left where the user last arranged it.
    if (auto step = ops.show_window(label); !step) return step.take_error();
    if (auto step = ops.focus_window(label); !step) return step.take_error();
    return json(nullptr);
  }
  // Unlike the full display, this window keeps its frame and starts at 1024 by 600, so the user
  // can drag and resize it, down to 480 by 320.
  WindowSpec spec;
  spec.label = label;
  spec.page = customer_display_url("sale");
  spec.title = "Customer Screen — drag to second monitor";
  spec.width = 1024;
  spec.height = 600;
  spec.min_width = 480;
  spec.min_height = 320;
  if (auto made = ops.create_window(spec); !made)
    return error("Failed to create mini customer display: " + made.error());
  // Needs a real second monitor, so pick_customer_monitor is not used: with one screen it would
  // return that one, and the window would be moved to its corner.
  if (auto monitors = main_window_monitors(ops); monitors && monitors->size() >= 2)
    (void)ops.move_window(label, (*monitors)[1].x, (*monitors)[1].y);
  (void)ops.focus_window(label);
  return json(nullptr);
}

Result<json> move_to_secondary(WindowOps& ops, const std::string& label) {
  // Here the list comes from the calling window itself, not from the reference window.
  CVL_TRY(monitors, ops.monitors(label));
  // False tells the page that there is no second monitor; the window has not been touched.
  if (monitors.size() < 2) return json(false);
  const MonitorInfo& m = monitors[1];
  // The first failing step ends the command, and earlier steps are not undone: if full screen
  // fails, the window stays moved and resized.
  if (auto step = ops.move_window(label, m.x, m.y); !step) return step.take_error();
  if (auto step = ops.resize_window(label, m.width, m.height); !step) return step.take_error();
  if (auto step = ops.set_fullscreen(label, true); !step) return step.take_error();
  return json(true);
}

}  // namespace

void register_window_commands(CommandRegistry& registry, WindowOps& ops) {
  // The handlers outlive this call, so each keeps its own copy of the pointer.
  WindowOps* w = &ops;
  registry.define("enter_fullscreen", [w](CommandContext& ctx) {
    return prefixed(w->set_fullscreen(ctx.window(), true), "Failed to enter fullscreen: ");
  });
  registry.define("exit_fullscreen", [w](CommandContext& ctx) {
    return prefixed(w->set_fullscreen(ctx.window(), false), "Failed to exit fullscreen: ");
  });
  registry.define("toggle_fullscreen", [w](CommandContext& ctx) -> Result<json> {
    // The state is read first and its opposite set in a second call, so a change made in between
    // can be overwritten.
    auto on = w->is_fullscreen(ctx.window());
    if (!on) return error("Failed to check fullscreen: " + on.error());
    return prefixed(w->set_fullscreen(ctx.window(), !*on), "Failed to toggle fullscreen: ");
  });
  registry.define("close_window", [w](CommandContext& ctx) {
    return prefixed(w->close_window(ctx.window()), "Failed to close window: ");
  });
  registry.define("list_monitors", [w](CommandContext&) -> Result<json> {
    CVL_TRY(monitors, main_window_monitors(*w));
    return monitor_entries(monitors);
  });
  registry.define("open_customer_display_window", [w](CommandContext&) { return open_customer_display(*w); });
  registry.define("open_customer_mini_display_window", [w](CommandContext&) { return open_customer_mini(*w); });
  registry.define("move_window_to_secondary_monitor",
                  [w](CommandContext& ctx) { return move_to_secondary(*w, ctx.window()); });
}

}  // namespace cvl
