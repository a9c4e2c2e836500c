#include "shell/station_shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "common/app_paths.hpp"
#include "common/http_client.hpp"
#include "common/log.hpp"
#include "common/private_files.hpp"
#include "host/browser_launcher.hpp"
#include "shell/app_origin.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/bridge_endpoint.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/open_facilities.hpp"
#include "shell/page_process.hpp"
#include "shell/painting.hpp"

namespace cvl {

namespace {

struct ShellWindow {
  StationShell::Impl* shell = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  bool first_load_committed = false;
  int last_width = 0;
  int last_height = 0;
  std::vector<WebKitUserScript*> once_scripts;
  PageRestarts page_restarts;
  // The host's own page after the page kept ending; until the app loads
  // again, about:blank is where the window may be.
  bool shows_stopped_page = false;
  // The app address that page's Reload goes back to.
  std::string stopped_page_target;
  // The frames (by origin) whose untapped new windows were refused and
  // logged in the current document: one line each.
  std::set<std::string, std::less<>> refused_frames;
};

// What a frame asked for without a tap or click is refused; the line names
// the frame by its origin as the request's Referer gives it (a frame may
// send none) and is written once per frame and document, the first 64.
void refuse_untapped_window(ShellWindow* w, WebKitNavigationAction* action) {
  std::string origin = "an unknown origin";
  if (auto* headers = webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action)))
    if (const char* referer = soup_message_headers_get_one(headers, "Referer"))
      if (auto parsed = url_origin(referer)) origin = parsed->scheme + "://" + parsed->host + ":" + parsed->port;
  if (w->refused_frames.size() >= 64 || !w->refused_frames.insert(origin).second) return;
  log_err("⚠️ refused a new window from a frame of " + origin +
          " asked without a tap or click; further ones from that frame are not logged");
}

bool leaves_the_app(NavigationDecision decision) {
  return decision == NavigationDecision::open_in_browser || decision == NavigationDecision::open_mail;
}

// Runs `work` on the GTK main context: at once when called there, else from
// its loop.
void post_to_main(std::function<void()> work) {
  auto* heap = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

WebKitUserScript* app_user_script(const std::string& source) {
  const std::string pattern(kAppUrlPattern);
  const gchar* allow[] = {pattern.c_str(), nullptr};
  return webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
}

// Tells the shell the page's language now and whenever it changes.
constexpr const char* kPageLanguageScript = R"JS((() => {
  const post = () => {
    try { window.webkit.messageHandlers.cvlPageLanguage.postMessage(document.documentElement.lang || ""); } catch (_) {}
  };
  new MutationObserver(post).observe(document.documentElement, { attributes: true, attributeFilter: ["lang"] });
  post();
})();)JS";

}  // namespace

struct StationShell::Impl {
  ShellOptions options;
  const AssetSource* assets = nullptr;
  const BridgeEndpoint* bridge = nullptr;
  std::thread::id main_thread;
  WebKitWebContext* context = nullptr;
  std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> windows;
  std::unique_ptr<BrowserLauncher> launcher = make_browser_launcher();
  std::function<void(std::string_view label)> document_gone;
  const bool software_painting = paint_in_software();
  // The language the page last showed, for the host's own page.
  std::string page_language = "en";

  ShellWindow* find(std::string_view label) {
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
  }

  // What the window does not show itself: web links to the browser, mail
  // links to the desktop's mail handler.
  void hand_to_desktop(NavigationDecision decision, const std::string& uri) {
    if (!leaves_the_app(decision)) return;
    if (auto opened = open_on_desktop(decision, uri, *launcher); !opened)
      log_err("⚠️ could not open " + uri + ": " + opened.error());
  }

  // On the main thread. Only into a loaded document of the app itself: the
  // event script carries the bridge's secret.
  void emit_in(ShellWindow* w, std::string_view event, const json& payload) {
    if (bridge == nullptr || !w->first_load_committed) return;
    const char* uri = webkit_web_view_get_uri(w->view);
    if (uri == nullptr || !is_app_uri(uri)) return;
    const std::string script = bridge_event_script(bridge->secret(), event, payload);
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  void make_context();
  ShellWindow* make_window(const std::string& label, const WindowSpec* spec = nullptr);
};

namespace {

// Answers from this size on are made in a script context of their own (below).
constexpr std::size_t kOwnContextBytes = 1 << 20;

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  const BridgeEndpoint* bridge = w->shell->bridge;
  std::string message;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    message = text;
    g_free(text);
  }
  const char* uri = webkit_web_view_get_uri(w->view);
  JSCContext* js = jsc_value_get_context(value);
  g_object_ref(js);
  webkit_script_message_reply_ref(reply);
  auto answer = [js, reply](std::string text) {
    post_to_main([js, reply, text = std::move(text)]() mutable {
      // A large answer's value lives in a context of its own, so that its
      // copy is freed with the context once sent rather than whenever the
      // shared context's collector runs.
      JSCContext* own = text.size() >= kOwnContextBytes ? jsc_context_new() : nullptr;
      JSCValue* v = jsc_value_new_string(own != nullptr ? own : js, text.c_str());
      // The value holds its own copy; the text goes before the reply makes
      // one more to send it to the page.
      std::string().swap(text);
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
      if (own != nullptr) g_object_unref(own);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  };
  if (bridge == nullptr) {
    answer(bridge_answer_text(error("the host is not ready")));
    return TRUE;
  }
  bridge->handle(message, uri != nullptr ? uri : "", w->label, std::move(answer));
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED) {
    // Second line of defence for the main frame (a redirect, or a frame
    // host the request check let through): it never shows another origin.
    const char* uri = webkit_web_view_get_uri(view);
    std::string target = uri != nullptr ? uri : "";
    if (w->shows_stopped_page && target == "about:blank") return;
    auto decision = main_window_navigation(target);
    if (decision == NavigationDecision::allow) return;
    webkit_web_view_stop_loading(view);
    w->shell->hand_to_desktop(decision, target);
    webkit_web_view_load_uri(view, std::string(kAppStartUrl).c_str());
    return;
  }
  if (event == WEBKIT_LOAD_COMMITTED) w->refused_frames.clear();
  if (event == WEBKIT_LOAD_COMMITTED && w->first_load_committed) {
    if (const char* uri = webkit_web_view_get_uri(view); uri != nullptr && is_app_uri(uri))
      w->shows_stopped_page = false;
    if (w->shell->document_gone) w->shell->document_gone(w->label);
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    // The one-shot scripts ran in the first document; a reload must not
    // apply them again.
    w->first_load_committed = true;
    for (auto* script : w->once_scripts) {
      webkit_user_content_manager_remove_script(w->content, script);
      webkit_user_script_unref(script);
    }
    w->once_scripts.clear();
  }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* w = static_cast<ShellWindow*>(data);
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri != nullptr ? uri : "";
  // New windows are never made: web links go to the browser instead.
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  auto verdict = new_window ? main_window_navigation(target) : navigation_request(target);
  if (!new_window && verdict == NavigationDecision::allow) return FALSE;
  // The request does not say which frame made it, only whether a tap or
  // click did. Untapped, a new window never comes from the page itself (its
  // window.open goes through the bridge), so it is refused. An untapped
  // navigation goes ahead: in the main frame it can only be the page's own
  // (WebKit lets no frame of another origin move the top frame without a
  // tap), and on_load_changed hands it to the desktop as its load starts;
  // in a frame it stays in that frame.
  if (leaves_the_app(verdict) && !webkit_navigation_action_is_user_gesture(action)) {
    if (!new_window) return FALSE;
    refuse_untapped_window(w, action);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  w->shell->hand_to_desktop(verdict, target);
  // Ignoring keeps the current document as it is.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open of a frame (the page's own travels through the bridge): no
// second view; on a tap or click, web addresses go to the browser.
GtkWidget* on_create_view(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri != nullptr ? uri : "";
  auto verdict = main_window_navigation(target);
  if (!leaves_the_app(verdict)) return nullptr;
  if (webkit_navigation_action_is_user_gesture(action))
    w->shell->hand_to_desktop(verdict, target);
  else
    refuse_untapped_window(w, action);
  return nullptr;
}

// A print of the page. WebKit now and then starts a print on a layout with
// no pages at all and fails it as "Invalid page range", though the same
// document prints a moment later; such a print is tried again with the same
// settings, twice at most. After that failure WebKit also signals "finished"
// twice, so each attempt acts on its first "finished" only.
struct PagePrint {
  WebKitWebView* view = nullptr;  // held, so a retry outlives a closed window
  bool to_file = false;
  int retries_left = 2;
  GtkPrintSettings* settings = nullptr;  // taken from the failed attempt
  GtkPageSetup* page_setup = nullptr;
  explicit PagePrint(WebKitWebView* v) : view(WEBKIT_WEB_VIEW(g_object_ref(v))) {}
  PagePrint(const PagePrint&) = delete;
  PagePrint& operator=(const PagePrint&) = delete;
  ~PagePrint() {
    g_object_unref(view);
    if (settings != nullptr) g_object_unref(settings);
    if (page_setup != nullptr) g_object_unref(page_setup);
  }
};

struct PrintAttempt {
  std::shared_ptr<PagePrint> job;
  bool owned = false;  // an operation this shell made, to let go once finished
  bool failed = false;
  bool retry = false;
  bool finished = false;
};

constexpr guint kPrintRetryDelayMs = 250;

void start_print_attempt(std::shared_ptr<PagePrint> job, WebKitPrintOperation* operation, bool owned);

gboolean retry_page_print(gpointer data) {
  std::unique_ptr<std::shared_ptr<PagePrint>> job(static_cast<std::shared_ptr<PagePrint>*>(data));
  WebKitPrintOperation* operation = webkit_print_operation_new((*job)->view);
  if ((*job)->settings != nullptr) webkit_print_operation_set_print_settings(operation, (*job)->settings);
  if ((*job)->page_setup != nullptr) webkit_print_operation_set_page_setup(operation, (*job)->page_setup);
  start_print_attempt(*job, operation, true);
  webkit_print_operation_print(operation);
  return G_SOURCE_REMOVE;
}

// Connects an attempt's outcome; the caller starts it (print or dialog).
void start_print_attempt(std::shared_ptr<PagePrint> job, WebKitPrintOperation* operation, bool owned) {
  auto* attempt = new PrintAttempt{std::move(job), owned};
  g_object_set_data_full(G_OBJECT(operation), "cvl-page-print", attempt,
                         [](gpointer p) { delete static_cast<PrintAttempt*>(p); });
  g_signal_connect(
      operation, "failed", G_CALLBACK(+[](WebKitPrintOperation* op, GError* e, gpointer data) {
        auto* a = static_cast<PrintAttempt*>(data);
        if (a->failed) return;
        a->failed = true;
        if (g_error_matches(e, WEBKIT_PRINT_ERROR, WEBKIT_PRINT_ERROR_INVALID_PAGE_RANGE) && a->job->retries_left > 0) {
          a->retry = true;
          PagePrint& job = *a->job;
          if (job.settings != nullptr) g_object_unref(job.settings);
          GtkPrintSettings* settings = webkit_print_operation_get_print_settings(op);
          job.settings = settings != nullptr ? gtk_print_settings_copy(settings) : nullptr;
          if (job.page_setup != nullptr) g_object_unref(job.page_setup);
          GtkPageSetup* page_setup = webkit_print_operation_get_page_setup(op);
          job.page_setup = page_setup != nullptr ? gtk_page_setup_copy(page_setup) : nullptr;
          return;
        }
        log_err(std::string("❌ print failed: ") + (e ? e->message : "unknown error"));
      }),
      attempt);
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer data) {
                     auto* a = static_cast<PrintAttempt*>(data);
                     if (a->finished) return;
                     a->finished = true;
                     if (a->retry) {
                       --a->job->retries_left;
                       log_out("⚠️ print found no pages, trying again");
                       g_timeout_add(kPrintRetryDelayMs, retry_page_print, new std::shared_ptr<PagePrint>(a->job));
                     } else if (!a->failed && a->job->to_file) {
                       log_out("📤 page printed to file");
                     }
                     // Let go after WebKit's own handling of this signal has run.
                     if (a->owned)
                       g_idle_add(
                           +[](gpointer o) -> gboolean {
                             g_object_unref(o);
                             return G_SOURCE_REMOVE;
                           },
                           op);
                   }),
                   attempt);
}

// window.print() of the page or of one of its frames. Handled here, so the
// dialog is transient for the station window rather than left parentless
// (a kiosk in full screen would hide it), and so a test can print to a file.
// `owned`: the operation is this shell's, to let go once it has finished.
void run_print(ShellWindow* w, WebKitPrintOperation* operation, bool owned) {
  auto job = std::make_shared<PagePrint>(w->view);
  const std::filesystem::path& target = w->shell->options.print_to_file;
  if (target.empty()) {
    start_print_attempt(job, operation, owned);
    // A chosen printer starts the job inside the dialog's run.
    const WebKitPrintOperationResponse response = webkit_print_operation_run_dialog(operation, GTK_WINDOW(w->window));
    if (response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT)
      log_out("📤 page sent to the printer");
    else if (owned)
      g_object_unref(operation);
    return;
  }
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(std::filesystem::absolute(target).c_str(), nullptr, &error);
  if (uri == nullptr) {
    log_err(std::string("❌ cannot print to ") + target.string() + ": " + (error ? error->message : "bad path"));
    g_clear_error(&error);
    if (owned) g_object_unref(operation);
    return;
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  job->to_file = true;
  start_print_attempt(job, operation, owned);
  webkit_print_operation_print(operation);
}

gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  run_print(static_cast<ShellWindow*>(data), operation, false);
  return TRUE;
}

// WebKit ignores window.print() in a view controlled by automation, so
// under WebDriver the page's print is posted here and printed the same way.
void on_automation_print(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  run_print(w, webkit_print_operation_new(w->view), true);
}

// Page notifications (the kitchen's "New Order Received", the incoming-order
// alerts) are the app's own: its origin may show them, nothing else may.
bool shows_app_document(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr && is_app_uri(uri);
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;  // WebKit denies the rest
  if (shows_app_document(view))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer) {
  if (!shows_app_document(view)) {
    webkit_notification_close(notification);
    return TRUE;
  }
  // The title only: a body may carry a customer's order details.
  const char* title = webkit_notification_get_title(notification);
  log_out(std::string("🔔 Notification: ") + (title != nullptr ? title : ""));
  // WebKit hands it to the desktop's notification service.
  return FALSE;
}

// The page's process ended: the window would keep its last picture and
// answer nothing. The page loads again (its session and cart are in its
// storage, the orders in the store, both outside that process); after the
// third end within a minute the host's own page offers a Reload button
// instead of loading it in a loop.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  const PageProcessEnd end = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? PageProcessEnd::memory_limit
                             : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? PageProcessEnd::ended_by_api
                                                                                : PageProcessEnd::crashed;
  // An end while the host's page shows is not the app's: that page comes back.
  const bool reload = !w->shows_stopped_page && w->page_restarts.reload_after_end(PageRestarts::Clock::now());
  log_err(page_end_line(w->label, end, reload));
  const char* shown = webkit_web_view_get_uri(view);
  std::string target = w->shows_stopped_page                   ? w->stopped_page_target
                       : shown != nullptr && is_app_uri(shown) ? shown
                                                               : std::string(kAppStartUrl);
  struct Next {
    StationShell::Impl* shell;
    std::string label;
    WebKitWebView* view;
    bool reload;
    std::string target;
  };
  // Not from inside WebKit's own notice of the end.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto* next = static_cast<Next*>(p);
        ShellWindow* w = next->shell->find(next->label);
        if (w == nullptr || w->view != next->view) return G_SOURCE_REMOVE;  // closed meanwhile
        if (next->reload) {
          webkit_web_view_load_uri(w->view, next->target.c_str());
        } else {
          w->shows_stopped_page = true;
          w->stopped_page_target = next->target;
          const std::string html = stopped_page_html(next->shell->page_language, next->target);
          webkit_web_view_load_html(w->view, html.c_str(), nullptr);
        }
        return G_SOURCE_REMOVE;
      },
      new Next{w->shell, w->label, view, reload, std::move(target)}, [](gpointer p) { delete static_cast<Next*>(p); });
}

// The page says which language it shows (its <html lang>), for the host's own page.
void on_page_language(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (value == nullptr || !jsc_value_is_string(value) || !shows_app_document(w->view)) return;
  char* text = jsc_value_to_string(value);
  if (is_page_language(text)) w->shell->page_language = text;
  g_free(text);
}

void on_view_close(WebKitWebView*, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  gtk_widget_destroy(w->window);
}

gboolean on_window_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  if (event->width != w->last_width || event->height != w->last_height) {
    w->last_width = event->width;
    w->last_height = event->height;
    const int scale = std::max(1, gtk_widget_get_scale_factor(widget));
    w->shell->emit_in(w, "window-resized", json{{"width", event->width * scale}, {"height", event->height * scale}});
  }
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
    const bool on = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    w->shell->emit_in(w, "window-fullscreen-changed", json{{"fullscreen", on}});
  }
  return FALSE;
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  StationShell::Impl* shell = w->shell;
  // The view outlives this record for a moment; its signals (a page process
  // that ends as it goes among them) must not reach it.
  g_signal_handlers_disconnect_by_data(w->view, w);
  g_signal_handlers_disconnect_by_data(w->content, w);
  for (auto* script : w->once_scripts) webkit_user_script_unref(script);
  w->once_scripts.clear();
  g_object_unref(w->content);
  const std::string label = w->label;
  shell->windows.erase(label);  // deletes w
  if (shell->document_gone) shell->document_gone(label);
  if (shell->windows.empty()) gtk_main_quit();
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* shell = static_cast<StationShell::Impl*>(data);
  ShellWindow* w = shell->find("main");
  return w != nullptr ? w->view : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Corvella Manager");
  webkit_application_info_set_version(info, kAppVersionMajor, kAppVersionMinor, kAppVersionPatch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

}  // namespace

void StationShell::Impl::make_context() {
  (void)make_private_folder(options.website_data_dir);
  const std::string data_dir = (options.website_data_dir / "data").string();
  const std::string cache_dir = (options.website_data_dir / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                                   "base-cache-directory", cache_dir.c_str(), nullptr);
  context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  register_asset_scheme(context, *assets);
  // The app's origin starts with notifications allowed, so the page need
  // not ask before its first order alert.
  WebKitSecurityOrigin* app_origin = webkit_security_origin_new_for_uri(std::string(kAppStartUrl).c_str());
  GList* allowed = g_list_append(nullptr, app_origin);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(app_origin);
  // Any request to the network process starts it now, so that its launch
  // overlaps the store's start-up rather than waiting for the first load.
  webkit_web_context_prefetch_dns(context, "localhost");
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
}

ShellWindow* StationShell::Impl::make_window(const std::string& label, const WindowSpec* spec) {
  auto owned = std::make_unique<ShellWindow>();
  ShellWindow* w = owned.get();
  w->shell = this;
  w->label = label;
  w->content = webkit_user_content_manager_new();
  const std::string handler(kBridgeHandlerName);
  webkit_user_content_manager_register_script_message_handler_with_reply(w->content, handler.c_str(), nullptr);
  g_signal_connect(w->content, ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(on_bridge_message), w);
  if (bridge != nullptr) {
    WebKitUserScript* script = app_user_script(bridge_user_script(bridge->secret()));
    webkit_user_content_manager_add_script(w->content, script);
    webkit_user_script_unref(script);
  }

  // window.open reaches the policy check (and so the browser) rather than
  // a pop-up blocker.
  WebKitSettings* settings =
      webkit_settings_new_with_settings("javascript-can-open-windows-automatically", TRUE, nullptr);
  if (software_painting)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  w->view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", w->content,
                                   "settings", settings, "is-controlled-by-automation", options.automation, nullptr));
  g_object_unref(settings);
  g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), w);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), w);
  g_signal_connect(w->view, "create", G_CALLBACK(on_create_view), w);
  g_signal_connect(w->view, "close", G_CALLBACK(on_view_close), w);
  g_signal_connect(w->view, "print", G_CALLBACK(on_print), w);
  if (options.automation) {
    webkit_user_content_manager_register_script_message_handler(w->content, "cvlAutomationPrint");
    g_signal_connect(w->content, "script-message-received::cvlAutomationPrint", G_CALLBACK(on_automation_print), w);
    WebKitUserScript* script =
        app_user_script("window.print = () => window.webkit.messageHandlers.cvlAutomationPrint.postMessage(null);");
    webkit_user_content_manager_add_script(w->content, script);
    webkit_user_script_unref(script);
  }

  g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), w);
  webkit_user_content_manager_register_script_message_handler(w->content, "cvlPageLanguage");
  g_signal_connect(w->content, "script-message-received::cvlPageLanguage", G_CALLBACK(on_page_language), w);
  {
    WebKitUserScript* script = app_user_script(kPageLanguageScript);
    webkit_user_content_manager_add_script(w->content, script);
    webkit_user_script_unref(script);
  }

  g_signal_connect(w->view, "permission-request", G_CALLBACK(on_permission_request), w);
  g_signal_connect(w->view, "show-notification", G_CALLBACK(on_show_notification), w);

  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (spec == nullptr) {
    gtk_window_set_title(GTK_WINDOW(w->window), "Corvella Manager");
    gtk_window_set_default_size(GTK_WINDOW(w->window), 800, 600);
    gtk_window_set_resizable(GTK_WINDOW(w->window), TRUE);
    gtk_window_set_decorated(GTK_WINDOW(w->window), TRUE);
  } else {
    gtk_window_set_title(GTK_WINDOW(w->window), spec->title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(w->window), spec->width > 0 ? spec->width : 800,
                                spec->height > 0 ? spec->height : 600);
    if (spec->min_width > 0 || spec->min_height > 0)
      gtk_widget_set_size_request(GTK_WIDGET(w->view), spec->min_width, spec->min_height);
    gtk_window_set_resizable(GTK_WINDOW(w->window), spec->resizable);
    gtk_window_set_decorated(GTK_WINDOW(w->window), spec->decorated);
    gtk_window_set_keep_above(GTK_WINDOW(w->window), FALSE);
    if (spec->fullscreen) gtk_window_fullscreen(GTK_WINDOW(w->window));
  }
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  g_signal_connect(w->window, "destroy", G_CALLBACK(on_window_destroy), w);
  g_signal_connect(w->window, "configure-event", G_CALLBACK(on_window_configure), w);
  g_signal_connect(w->window, "window-state-event", G_CALLBACK(on_window_state), w);
  windows.emplace(label, std::move(owned));
  gtk_widget_show_all(w->window);
  gtk_window_present(GTK_WINDOW(w->window));
  return w;
}

StationShell::StationShell() : impl_(std::make_unique<Impl>()) {}
StationShell::~StationShell() = default;

std::unique_ptr<StationShell> StationShell::create(int* argc, char*** argv, ShellOptions options,
                                                   const AssetSource& assets, std::string* error) {
  if (!gtk_init_check(argc, argv)) {
    if (error != nullptr) *error = "cannot open display";
    return nullptr;
  }
  std::unique_ptr<StationShell> shell(new StationShell());
  shell->impl_->options = std::move(options);
  shell->impl_->assets = &assets;
  shell->impl_->main_thread = std::this_thread::get_id();
  shell->impl_->make_context();
  return shell;
}

void StationShell::set_bridge(const BridgeEndpoint* bridge) { impl_->bridge = bridge; }

void StationShell::set_document_gone(std::function<void(std::string_view label)> listener) {
  impl_->document_gone = std::move(listener);
}

void StationShell::create_main_window() { impl_->make_window("main"); }

void StationShell::load_main_page() {
  if (ShellWindow* w = impl_->find("main")) webkit_web_view_load_uri(w->view, std::string(kAppStartUrl).c_str());
}

void StationShell::run() {
  if (!impl_->windows.empty()) gtk_main();
}

void StationShell::run_on_main(std::function<void()> work) {
  if (std::this_thread::get_id() == impl_->main_thread) {
    work();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  post_to_main([work = std::move(work), done] {
    work();
    done->set_value();
  });
  finished.wait();
}

bool StationShell::has_window(std::string_view label) {
  bool found = false;
  run_on_main([&] { found = impl_->find(label) != nullptr; });
  return found;
}

bool StationShell::set_window_title(std::string_view label, std::string_view title) {
  bool ok = false;
  run_on_main([&] {
    if (ShellWindow* w = impl_->find(label)) {
      gtk_window_set_title(GTK_WINDOW(w->window), std::string(title).c_str());
      ok = true;
    }
  });
  return ok;
}

bool StationShell::evaluate_script_once(std::string_view label, std::string script) {
  bool ok = false;
  run_on_main([&] {
    ShellWindow* w = impl_->find(label);
    if (w == nullptr) return;
    ok = true;
    if (!w->first_load_committed) {
      // Evaluating now would run in no document (or the one being replaced);
      // a document-start script reaches the first page and is removed once
      // that page has committed.
      WebKitUserScript* s = app_user_script(script);
      webkit_user_content_manager_add_script(w->content, s);
      w->once_scripts.push_back(s);
      return;
    }
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
  return ok;
}

namespace {

std::string no_window_text(std::string_view label) { return "Window `" + std::string(label) + "` not found"; }

}  // namespace

bool StationShell::window_exists(std::string_view label) { return has_window(label); }

std::vector<std::string> StationShell::window_labels() {
  std::vector<std::string> labels;
  run_on_main([&] {
    for (const auto& [label, w] : impl_->windows) labels.push_back(label);
  });
  return labels;
}

Status StationShell::create_window(const WindowSpec& spec) {
  Status result = ok_status();
  run_on_main([&] {
    if (impl_->find(spec.label) != nullptr) {
      result = error("a window labelled `" + spec.label + "` already exists");
      return;
    }
    ShellWindow* w = impl_->make_window(spec.label, &spec);
    webkit_web_view_load_uri(w->view, (std::string(kAppOrigin) + "/" + spec.page).c_str());
  });
  return result;
}

Result<bool> StationShell::is_fullscreen(std::string_view label) {
  Result<bool> result = error(no_window_text(label));
  run_on_main([&] {
    ShellWindow* w = impl_->find(label);
    if (w == nullptr) return;
    GdkWindow* gdk = gtk_widget_get_window(w->window);
    result = gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  });
  return result;
}

namespace {

// Runs `op` on the window `label` on the main thread; the missing window is
// the error.
template <class Op>
Status with_window(StationShell& shell, StationShell::Impl& impl, std::string_view label, Op op) {
  Status result = error(no_window_text(label));
  shell.run_on_main([&] {
    if (ShellWindow* w = impl.find(label)) {
      op(w);
      result = ok_status();
    }
  });
  return result;
}

}  // namespace

Status StationShell::set_fullscreen(std::string_view label, bool on) {
  return with_window(*this, *impl_, label, [on](ShellWindow* w) {
    if (on)
      gtk_window_fullscreen(GTK_WINDOW(w->window));
    else
      gtk_window_unfullscreen(GTK_WINDOW(w->window));
  });
}

Status StationShell::close_window(std::string_view label) {
  // Closing may destroy the window (and the caller's view): after the call
  // has returned to the page's task.
  return with_window(*this, *impl_, label, [](ShellWindow* w) {
    std::string name = w->label;
    StationShell::Impl* impl = w->shell;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* args = static_cast<std::pair<StationShell::Impl*, std::string>*>(data);
          if (ShellWindow* target = args->first->find(args->second)) gtk_window_close(GTK_WINDOW(target->window));
          return G_SOURCE_REMOVE;
        },
        new std::pair<StationShell::Impl*, std::string>(impl, name),
        [](gpointer data) { delete static_cast<std::pair<StationShell::Impl*, std::string>*>(data); });
  });
}

Status StationShell::show_window(std::string_view label) {
  return with_window(*this, *impl_, label, [](ShellWindow* w) { gtk_widget_show_all(w->window); });
}

Status StationShell::focus_window(std::string_view label) {
  return with_window(*this, *impl_, label, [](ShellWindow* w) { gtk_window_present(GTK_WINDOW(w->window)); });
}

Status StationShell::move_window(std::string_view label, int x, int y) {
  return with_window(*this, *impl_, label, [x, y](ShellWindow* w) {
    const int scale = std::max(1, gtk_widget_get_scale_factor(w->window));
    gtk_window_move(GTK_WINDOW(w->window), x / scale, y / scale);
  });
}

Status StationShell::resize_window(std::string_view label, int width, int height) {
  return with_window(*this, *impl_, label, [width, height](ShellWindow* w) {
    const int scale = std::max(1, gtk_widget_get_scale_factor(w->window));
    gtk_window_resize(GTK_WINDOW(w->window), std::max(1, width / scale), std::max(1, height / scale));
  });
}

Result<std::vector<MonitorInfo>> StationShell::monitors(std::string_view label) {
  Result<std::vector<MonitorInfo>> result = error(no_window_text(label));
  run_on_main([&] {
    ShellWindow* w = impl_->find(label);
    if (w == nullptr) return;
    GdkDisplay* display = gtk_widget_get_display(w->window);
    std::vector<MonitorInfo> list;
    const int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      if (monitor == nullptr) continue;
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
      MonitorInfo info{area.x * scale, area.y * scale, area.width * scale, area.height * scale, std::nullopt};
      if (const char* model = gdk_monitor_get_model(monitor); model != nullptr && *model != '\0') info.name = model;
      list.push_back(std::move(info));
    }
    result = std::move(list);
  });
  return result;
}

std::optional<std::filesystem::path> StationShell::choose_save_path(std::string_view label,
                                                                    const SaveRequest& request) {
  std::optional<std::filesystem::path> chosen;
  run_on_main([&] {
    ShellWindow* w = impl_->find(label);
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        request.title.c_str(), w != nullptr ? GTK_WINDOW(w->window) : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
        GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (!request.default_name.empty()) gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());
    for (const auto& f : request.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
      gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      if (char* name = gtk_file_chooser_get_filename(chooser)) {
        chosen = std::filesystem::path(name);
        g_free(name);
      }
    }
    gtk_widget_destroy(dialog);
  });
  return chosen;
}

void StationShell::emit_to(std::string_view label, std::string_view event, const json& payload) {
  post_to_main([impl = impl_.get(), label = std::string(label), event = std::string(event), payload] {
    if (ShellWindow* w = impl->find(label)) impl->emit_in(w, event, payload);
  });
}

void StationShell::emit_all(std::string_view event, const json& payload) {
  post_to_main([impl = impl_.get(), event = std::string(event), payload] {
    for (const auto& [label, w] : impl->windows) impl->emit_in(w.get(), event, payload);
  });
}

}  // namespace cvl
