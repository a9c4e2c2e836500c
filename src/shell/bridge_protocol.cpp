/*
 * Defines the text both ends of the script bridge exchange. The script from bridge_user_script
 * posts the secret, a newline and a JSON body; parse_bridge_message takes that apart, and
 * bridge_answer_text makes the envelope from which the page settles its promise. Events go the
 * other way, as a small script that calls the page's emit function. The three functions that take
 * the secret must be given the same one, and a change to the message or envelope layout has to be
 * made in the C++ and the JavaScript together.
 */
#include "shell/bridge_protocol.hpp"

#include "common/json_reader.hpp"
#include "shell/facility_registry.hpp"

namespace cvl {

namespace {

// Same time whatever the first differing byte, so the secret cannot be
// guessed byte by byte.
bool constant_time_equal(std::string_view a, std::string_view b) {
  // Equal lengths are also what lets the loop index both texts by one bound.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differences are collected instead of returned at once, so the loop runs to the end even when
  // the first byte is wrong.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The page's own scripts run after this one and may replace globals such as
// JSON or Promise.prototype.then; the functions the bridge needs are taken
// first, and the secret is only ever joined to strings by concatenation, so
// no page-replaceable function sees it.
constexpr std::string_view kScriptHead = R"JS((function () {
  "use strict";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.)JS";
// Continues right after the handler name, completing "handlers.{name}", and stops inside the
// string literal that receives the secret. Without the handler, or in a frame that is not the top
// one, the script returns before it defines anything.
constexpr std::string_view kScriptMiddle = R"JS(;
  if (!channel || window !== window.top) return;
  var post = channel.postMessage.bind(channel);
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var PromiseType = Promise;
  var toText = String;
  var key = ")JS";
// Starts by closing the secret's string literal. Calls differ only in how send shapes a rejection:
// invoke and facility give plain text, call gives an object. Listener ids come from one counter
// for all events, and as integer keys they are visited in ascending order, so handlers run in the
// order they were added. emit walks a snapshot of the ids: a handler removed during the event is
// skipped, and one added during it waits for the next event. The host object is frozen and its
// property fixed, so later scripts cannot swap its functions.
constexpr std::string_view kScriptTail = R"JS(";
  function describe(e) {
    return toText(e && e.message !== undefined ? e.message : e);
  }
  // Sends one call; a failure is rejected as `failed` makes it of the
  // host's text and its kind (undefined when the failure has none).
  function send(name, args, failed) {
    return new PromiseType(function (resolve, reject) {
      var payload;
      try {
        payload = stringify({ name: toText(name), args: args === undefined ? {} : args });
      } catch (e) {
        reject(failed(describe(e)));
        return;
      }
      post(key + "\n" + payload).then(function (text) {
        var answer;
        try {
          answer = parse(text);
        } catch (e) {
          reject(failed("invalid answer from the host"));
          return;
        }
        if (answer.ok) resolve(answer.value);
        else reject(failed(answer.error, answer.code));
      }, function (e) {
        reject(failed(describe(e)));
      });
    });
  }
  function textOnly(text) {
    return text;
  }
  function textAndKind(text, code) {
    return code === undefined ? { error: text } : { error: text, code: toText(code) };
  }
  // Rejects with the host's error text.
  function invoke(name, args) {
    return send(name, args, textOnly);
  }
  // Rejects with {error, code}: the host's text and, when it gives one, the error's kind.
  function call(name, args) {
    return send(name, args, textAndKind);
  }
  function facility(name, args) {
    // kFacilityPrefix
    return invoke("facility:" + toText(name), args);
  }
  // The page's window.open of a web or mail address travels through the
  // bridge, which only this frame can use: the shell opens such addresses
  // for it, and refuses the window that any other frame asks for without a
  // tap or click. Other addresses keep the browser's own open.
  var nativeOpen = window.open;
  if (typeof nativeOpen === "function" && typeof URL === "function") {
    var reflectApply = Reflect.apply;
    var promiseThen = PromiseType.prototype.then;
    var URLType = URL;
    var quietly = function () {};
    window.open = function (url) {
      var href = "";
      try {
        href = new URLType(url === undefined ? "" : toText(url), document.baseURI).href;
      } catch (e) {
        href = "";
      }
      var scheme = href.slice(0, href.indexOf(":") + 1).toLowerCase();
      if (scheme === "http:" || scheme === "https:" || scheme === "mailto:") {
        promiseThen.call(facility("window.open", { url: href }), undefined, quietly);
        return null;
      }
      return reflectApply(nativeOpen, window, arguments);
    };
  }
  var listeners = Object.create(null);
  var nextListener = 0;
  function listen(event, handler) {
    if (typeof handler !== "function") throw new TypeError("listen needs a handler function");
    var name = toText(event);
    var own = listeners[name] || (listeners[name] = Object.create(null));
    var id = nextListener++;
    own[id] = handler;
    return function unlisten() {
      delete own[id];
    };
  }
  // Called by the host only: it alone knows the key, so the page cannot
  // make up host events.
  function emit(k, name, text) {
    if (k !== key) return false;
    var own = listeners[name];
    if (!own) return true;
    var payload;
    try {
      payload = parse(text);
    } catch (e) {
      return false;
    }
    var ids = Object.keys(own);
    for (var i = 0; i < ids.length; i++) {
      var handler = own[ids[i]];
      if (!handler) continue;
      try {
        handler(payload);
      } catch (e) {
        // One failing listener must not keep the event from the others.
      }
    }
    return true;
  }
  var host = {
    invoke: invoke,
    call: call,
    facility: facility,
    listen: listen,
    http: Object.freeze({
      fetch: function (request) {
        return facility("http.fetch", request);
      },
    }),
  };
  Object.defineProperty(host, "__emit", { value: emit, enumerable: false });
  Object.defineProperty(window, "__CVL_HOST__", {
    value: Object.freeze(host),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)JS";

// About the length of `value`'s JSON text (escapes in strings counted, in
// keys not): room for it, not a bound.
std::size_t dump_size_hint(const json& value) {
  switch (value.type()) {
    case json::value_t::string: {
      const auto& s = value.get_ref<const std::string&>();
      std::size_t n = s.size() + 2;
      for (const unsigned char c : s) {
        if (c == '"' || c == '\\')
          n += 1;
        else if (c < 0x20)
          n += 5;
      }
      return n;
    }
    case json::value_t::object: {
      std::size_t n = 2;
      // The 4 covers the key's two quotes, the colon and a comma.
      for (const auto& [key, item] : value.items()) n += key.size() + 4 + dump_size_hint(item);
      return n;
    }
    case json::value_t::array: {
      std::size_t n = 2;
      for (const auto& item : value) n += 1 + dump_size_hint(item);
      return n;
    }
    default:
      // A flat allowance for numbers, booleans and null, so {"a":1} is estimated at 2 + 1 + 4 + 24
      // = 31 although it needs 7.
      return 24;
  }
}

}  // namespace

std::string bridge_user_script(std::string_view secret) {
  std::string s;
  // The 64 leaves room for the handler name and the secret; a longer pair only costs a
  // reallocation.
  s.reserve(kScriptHead.size() + kScriptMiddle.size() + kScriptTail.size() + 64);
  s += kScriptHead;
  s += kBridgeHandlerName;
  s += kScriptMiddle;
  s += secret;  // hex: needs no escaping
  s += kScriptTail;
  return s;
}

// The payload is encoded twice: first to JSON text, then as a string literal holding that text,
// which emit parses again. {"n":1} therefore travels as "{\"n\":1}". The event name is encoded
// once, so quotes in either cannot end the literal early.
std::string bridge_event_script(std::string_view secret, std::string_view event, const json& payload) {
  auto literal = [](std::string_view text) {
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
  };
  // Invalid UTF-8 is replaced, since the default handler would throw.
  const std::string payload_text = payload.dump(-1, ' ', false, json::error_handler_t::replace);
  // The guard makes the script do nothing in a document where the bridge object was not defined.
  std::string s = "(function(h){if(h&&h.__emit)h.__emit(\"";
  s += secret;  // hex
  s += "\",";
  s += literal(event);
  s += ",";
  s += literal(payload_text);
  s += ");})(window.__CVL_HOST__);";
  return s;
}

Result<BridgeMessage> parse_bridge_message(std::string_view text, std::string_view secret) {
  auto newline = text.find('\n');
  // An empty secret is refused first, because a message starting with a newline would otherwise
  // match it. The newline test must also come before the comparison and the substr below, which
  // rely on a real position.
  if (secret.empty() || newline == std::string_view::npos || !constant_time_equal(text.substr(0, newline), secret))
    return error(std::string(kBridgeRefusedText));
  const std::string_view body = text.substr(newline + 1);
  // Refused before parsing: copying a value nested this deep would overflow the stack.
  if (json_depth_error(body)) return error("invalid bridge message");
  auto parsed = parse_json_text(body, /*refuse_duplicates=*/false);
  // Broken JSON, a wrong shape and too deep nesting share one text, distinct from
  // kBridgeRefusedText, by which BridgeEndpoint recognises a failed secret check. The object test
  // also has to precede the lookups by key.
  if (!parsed || !parsed->is_object()) return error("invalid bridge message");
  const json& payload = *parsed;
  auto name = payload.find("name");
  if (name == payload.end() || !name->is_string()) return error("invalid bridge message");
  BridgeMessage message{name->get<std::string>(), json::object()};
  // Missing args stay an empty object; args that are present are taken whatever their type, so an
  // array or null reaches the command or facility as it is.
  if (auto args = payload.find("args"); args != payload.end()) message.args = *args;
  return message;
}

std::string bridge_answer_text(Result<json> answer) {
  if (answer) {
    // Written straight into room made once: an answer of tens of MB (a
    // cloud list through the HTTP facility) is neither copied into an
    // envelope nor into a text that grows by doubling.
    std::string text;
    // The envelope around the value takes 20 characters, so 32 covers it with some to spare.
    text.reserve(dump_size_hint(*answer) + 32);
    text += R"({"ok":true,"value":)";
    // Invalid UTF-8 in an answer must not throw; it is replaced instead.
    nlohmann::detail::serializer<json>(nlohmann::detail::output_adapter<char>(text), ' ',
                                       json::error_handler_t::replace)
        .dump(*answer, false, false, 0);
    // Closes the object opened by hand above: the value 5 gives {"ok":true,"value":5}.
    text += '}';
    return text;
  }
  json envelope = json::object();
  envelope["ok"] = false;
  envelope["error"] = answer.error();
  // Left out when empty, so the page's call function sees undefined and rejects with an object
  // that has no code either.
  if (!answer.error_code().empty()) envelope["code"] = answer.error_code();
  return envelope.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace cvl
