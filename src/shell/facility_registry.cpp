/*
 * Keeps handlers by name and passes each call to the one it names, after filling in the runtime
 * and events pointers. A handler given to add runs on the thread that calls invoke. A body given
 * to add_blocking or add_http is wrapped by on_pool, so it runs on a runtime pool and its result,
 * or the text of an escaped exception, becomes the answer.
 */
#include "shell/facility_registry.hpp"

#include <exception>
#include <memory>

#include "common/log.hpp"
#include "common/runtime.hpp"

namespace cvl {

std::string facility_args_text(const FacilityCall& call, std::string_view key, std::string_view cause) {
  return "invalid args `" + std::string(key) + "` for facility `" + call.name + "`: " + std::string(cause);
}

void FacilityRegistry::add(std::string name, FacilityHandler handler) {
  handlers_.insert_or_assign(std::move(name), std::move(handler));
}

void FacilityRegistry::on_document_gone(std::function<void(std::string_view label)> listener) {
  document_listeners_.push_back(std::move(listener));
}

void FacilityRegistry::document_gone(std::string_view label) const {
  for (const auto& listener : document_listeners_) listener(label);
}

namespace {

using Poster = std::optional<std::string> (Runtime::*)(std::function<void()>);

FacilityHandler on_pool(Poster post, FacilityBody body) {
  return [post, body = std::move(body)](FacilityCall call) {
    // Read before the move below takes the call away. invoke sets this pointer, so a pool handler
    // has to be reached through invoke.
    Runtime* runtime = call.runtime;
    // The posted closure and the refusal branch below both need the call, so they share it.
    auto shared = std::make_shared<FacilityCall>(std::move(call));
    auto refused = (runtime->*post)([body, shared] {
      Result<json> answer = json(nullptr);
      if (auto escaped = run_guarded([&] { answer = body(*shared); })) {
        const std::string text = failed_text("facility " + shared->name, *escaped);
        log_err("[ERROR] " + text);
        answer = error(text);
      }
      shared->answer(std::move(answer));
    });
    // A value here is the reason the pool did not take the work; the page still gets an answer,
    // with that reason.
    if (refused) {
      const std::string text = failed_text("facility " + shared->name, EscapedException{*refused});
      log_err("[ERROR] " + text);
      shared->answer(error(text));
    }
  };
}

}  // namespace

void FacilityRegistry::add_blocking(std::string name, FacilityBody body) {
  add(std::move(name), on_pool(&Runtime::post_blocking, std::move(body)));
}

void FacilityRegistry::add_http(std::string name, FacilityBody body) {
  add(std::move(name), on_pool(&Runtime::post_http, std::move(body)));
}

void FacilityRegistry::invoke(FacilityCall call) const {
  auto it = handlers_.find(call.name);
  if (it == handlers_.end()) {
    call.answer(error("facility " + call.name + " not found"));
    return;
  }
  call.runtime = &runtime_;
  call.events = events_;
  it->second(std::move(call));
}

}  // namespace cvl
