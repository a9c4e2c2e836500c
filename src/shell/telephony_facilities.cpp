/*
 * Lets the page run SIP phone agents and AMI sockets through named facilities that take and return
 * JSON. Starting an agent or connecting a socket yields a random id, and later calls use that id
 * to find the object in one shared, mutex-guarded state. That state also records which window
 * started it, so a document that goes away takes its agents and sockets with it. SIP requests from
 * the page are checked and turned into SipMessage values, while incoming calls, messages and
 * errors travel back as events to the window that started the agent. An AMI connection needs a
 * phone system to have been saved first, and is allowed to that address alone.
 */
#include "shell/telephony_facilities.hpp"

#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "common/ids.hpp"
#include "common/runtime.hpp"
#include "common/text.hpp"
#include "shell/host_events.hpp"
#include "telephony/ami_socket.hpp"
#include "telephony/sip_agent.hpp"

namespace cvl {

namespace {

// ami.connect waits on a blocking thread, and this bounds how long an unreachable host can hold
// it.
constexpr std::chrono::milliseconds kAmiConnectTimeout{3000};
// A read never holds a blocking thread longer than this.
constexpr std::uint32_t kAmiReadLimitMs = 30000;

// The mutex guards the three maps. An id is added to and removed from `owners` under the same lock
// as its agent or socket, so the maps always agree. Pointers are copied or moved out under the
// lock and used after it is released, so network work does not hold up other calls.
struct TelephonyState {
  std::shared_ptr<PhoneSystemServer> phone_system;
  TelephonyFacilityOptions options;
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<SipAgent>, std::less<>> agents;
  std::map<std::string, std::shared_ptr<AmiSocket>, std::less<>> ami_sockets;
  // Agent and socket id -> the window whose document started it.
  std::map<std::string, std::string, std::less<>> owners;

  // Takes out what the document shown in `label` started.
  std::pair<std::vector<std::shared_ptr<SipAgent>>, std::vector<std::shared_ptr<AmiSocket>>> release(
      std::string_view label) {
    // The objects are handed to the caller instead of being stopped here, because stopping and
    // closing must not run under the mutex.
    std::pair<std::vector<std::shared_ptr<SipAgent>>, std::vector<std::shared_ptr<AmiSocket>>> gone;
    std::lock_guard lock(mutex);
    // `owners` is keyed by id, not by window, so finding a window's entries takes a full scan.
    // Erasing yields the next iterator, which is why the loop header does not advance.
    for (auto it = owners.begin(); it != owners.end();) {
      if (it->second != label) {
        ++it;
        continue;
      }
      // An id sits in one of the two maps, since the prefixes "sip-" and "ami-" differ. Both
      // lookups read it->first, so the owner entry has to be erased last.
      if (auto a = agents.find(it->first); a != agents.end()) {
        gone.first.push_back(std::move(a->second));
        agents.erase(a);
      }
      if (auto s = ami_sockets.find(it->first); s != ami_sockets.end()) {
        gone.second.push_back(std::move(s->second));
        ami_sockets.erase(s);
      }
      it = owners.erase(it);
    }
    return gone;
  }

  // Returns a shared copy, so the agent object outlives a sip.stop that runs while the caller is
  // still using it. An unknown or already stopped id gives an error.
  Result<std::shared_ptr<SipAgent>> agent(const std::string& id) {
    std::lock_guard lock(mutex);
    auto it = agents.find(id);
    if (it == agents.end()) return error("SIP agent `" + id + "` not found");
    return it->second;
  }
  Result<std::shared_ptr<AmiSocket>> ami(const std::string& id) {
    std::lock_guard lock(mutex);
    auto it = ami_sockets.find(id);
    if (it == ami_sockets.end()) return error("AMI socket `" + id + "` not found");
    return it->second;
  }
};

// A host name or address as the page may give it: no spaces, control
// characters or URL punctuation.
bool plain_host(std::string_view host) {
  // A colon is not among the refused characters, which leaves room for IPv6 addresses such as ::1,
  // whereas "user@pbx" and "pbx/x" are refused.
  return !host.empty() && sip_text_is_clean(host) && host.find_first_of(" /@?#\\") == std::string_view::npos;
}

// Builds a request from page JSON. Method, URI and header values end up in a line-based protocol,
// where a stray line break would start a header of its own, so they are checked here and the first
// bad one fails the whole request.
Result<SipMessage> request_from_json(const json& value) {
  auto reader = ObjectReader::open(value);
  if (!reader) return error("invalid SIP request: " + reader.error());
  SipMessage m;
  auto method = reader->required<std::string>("method");
  auto uri = reader->required<std::string>("uri");
  if (!method) return error("invalid SIP request: " + method.error());
  if (!uri) return error("invalid SIP request: " + uri.error());
  if (!sip_is_token(*method)) return error("SIP request refused: invalid method `" + *method + "`");
  // A space would end the URI early in the request line, which reads "METHOD uri SIP/2.0".
  if (uri->empty() || !sip_text_is_clean(*uri) || uri->find(' ') != std::string::npos)
    return error("SIP request refused: invalid URI `" + *uri + "`");
  // SIP methods are case-sensitive, so "invite" from the page becomes "INVITE".
  m.method = ascii_upper(*method);
  m.uri = *uri;
  // Absent or null headers mean none; any other value that is not an object is an error.
  if (const json* headers = reader->find("headers"); headers != nullptr && !headers->is_null()) {
    if (!headers->is_object()) return error("invalid SIP request: " + invalid_type_text(*headers, "a map"));
    for (const auto& [name, v] : headers->items()) {
      std::vector<std::string> values;
      if (v.is_string()) {
        values.push_back(v.get<std::string>());
      } else if (v.is_array() && std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_string(); })) {
        // A list becomes one header line per element in the same order: {"Route": ["a", "b"]} adds
        // two Route headers.
        for (const auto& e : v) values.push_back(e.get<std::string>());
      } else {
        return error("invalid SIP request: header `" + name + "`: " + invalid_type_text(v, "a string"));
      }
      for (const auto& text : values)
        if (!sip_is_token(name) || !sip_text_is_clean(text))
          return error("SIP request refused: invalid header `" + name + "`");
      // The agent writes these itself.
      const std::string canonical = sip_canonical_name(name);
      // The skip comes after the checks, so a malformed Via still fails the request while a
      // well-formed one is dropped silently.
      if (canonical == "via" || canonical == "content-length") continue;
      for (auto& text : values) m.headers.push_back({name, std::move(text)});
    }
  }
  // The body gets no control character check, since bodies such as SDP consist of several lines.
  auto body = reader->optional<std::string>("body", "");
  if (!body) return error("invalid SIP request: " + body.error());
  m.body = std::move(*body);
  return m;
}

// The challenge headers of a response the page hands back.
Result<SipMessage> challenge_from_json(const json& value) {
  // Only the status is mandatory. Headers that are not strings or lists of strings are passed over
  // instead of failing the call, and the body is not read, because this message serves only as
  // input to sign_request.
  auto reader = ObjectReader::open(value);
  if (!reader) return error("invalid SIP response: " + reader.error());
  auto status = reader->required<int>("status");
  if (!status) return error("invalid SIP response: " + status.error());
  SipMessage m;
  m.status = *status;
  if (const json* headers = reader->find("headers"); headers != nullptr && headers->is_object()) {
    for (const auto& [name, v] : headers->items()) {
      if (v.is_string()) m.headers.push_back({name, v.get<std::string>()});
      if (v.is_array())
        for (const auto& e : v)
          if (e.is_string()) m.headers.push_back({name, e.get<std::string>()});
    }
  }
  return m;
}

// Gives the page one shape for requests and responses: method and uri, or status and reason.
// Headers are grouped under their canonical name and sent as lists, so two Route lines "a" and "b"
// become "route": ["a", "b"], and a page must expect a list even for a single value.
json message_to_json(const SipMessage& m) {
  json out = json::object();
  if (m.is_request()) {
    out["method"] = m.method;
    out["uri"] = m.uri;
  } else {
    out["status"] = m.status;
    out["reason"] = m.reason;
  }
  json headers = json::object();
  for (const auto& h : m.headers) {
    const std::string name = sip_canonical_name(h.name);
    if (name == "via") {
      // One entry per hop, also when a line holds several.
      if (!headers.contains("via")) headers["via"] = m.header_values("via");
      // The first Via line met has already collected the values of them all; adding this one again
      // would duplicate hops.
      continue;
    }
    // Indexing a new name creates a null, which push_back turns into a list.
    headers[name].push_back(h.value);
  }
  out["headers"] = std::move(headers);
  // JSON text has to be UTF-8, while a SIP body may carry arbitrary bytes.
  out["body"] = utf8_lossy(m.body);
  return out;
}

// A missing or non-list value gives no targets, and entries without a string uri or a positive
// interval are skipped without an error. The interval is in milliseconds with the fraction cut
// off, so 25000.7 becomes 25000.
std::vector<SipKeepaliveTarget> keepalive_targets(const json* value) {
  std::vector<SipKeepaliveTarget> out;
  if (value == nullptr || !value->is_array()) return out;
  for (const auto& t : *value) {
    if (!t.is_object() || !t.contains("uri") || !t["uri"].is_string()) continue;
    const auto interval = t.value("interval", 0.0);
    if (interval > 0)
      out.push_back({t["uri"].get<std::string>(), std::chrono::milliseconds(static_cast<long>(interval))});
  }
  return out;
}

// Turns the arguments of sip.start into agent options. The first unusable argument ends it with an
// error, so no agent is started from half-checked input.
Result<SipAgentOptions> agent_options(const FacilityCall& call, const TelephonyFacilityOptions& defaults) {
  SipAgentOptions o;
  CVL_TRY(transport, facility_arg<std::string>(call, "transport"));
  auto parsed = parse_sip_transport(transport);
  if (!parsed) return error(facility_args_text(call, "transport", "expected udp, tcp or tls"));
  o.transport = *parsed;
  CVL_TRY(server, facility_arg<std::string>(call, "server"));
  if (!plain_host(server)) return error(facility_args_text(call, "server", "not a host name or address"));
  o.server = server;
  CVL_TRY(port, facility_arg<std::uint16_t>(call, "port"));
  // The 16-bit type cannot hold more than 65535, which leaves 0 as the one value to refuse.
  if (port == 0) return error(facility_args_text(call, "port", "expected 1 to 65535"));
  o.server_port = port;
  // 0 stands for no port named by the page; sip.start reports the agent's local port in its
  // answer.
  CVL_TRY(local_port, facility_arg_or<std::uint16_t>(call, "localPort", 0));
  o.local_port = local_port;
  CVL_TRY(credentials, facility_arg_or<json>(call, "credentials", json::object()));
  o.credentials.user = credentials.is_object() ? credentials.value("user", "") : "";
  o.credentials.password = credentials.is_object() ? credentials.value("password", "") : "";
  if (!sip_text_is_clean(o.credentials.user))
    return error(facility_args_text(call, "credentials", "control characters in the user"));
  CVL_TRY(tls, facility_arg_or<json>(call, "tls", json()));
  // A client identity needs both key and certificate. With just one of them the agent gets no
  // identity, and no error is raised.
  if (tls.is_object() && tls.value("key", "") != "" && tls.value("cert", "") != "")
    o.tls = TlsIdentity{tls["key"].get<std::string>(), tls["cert"].get<std::string>()};
  CVL_TRY(timer_b, facility_arg_or<std::uint32_t>(call, "timerB", 4000));
  // Milliseconds, held between 500 and 64000: 100 becomes 500, 100000 becomes 64000, and the
  // default 4000 stays.
  o.timer_b = std::chrono::milliseconds(std::clamp<std::uint32_t>(timer_b, 500, 64000));
  o.keepalive_targets = keepalive_targets(call.args.is_object() ? &call.args["keepaliveTargets"] : nullptr);
  // The additional CA certificates come from the host's options, not from the page's arguments.
  o.extra_ca_pem = defaults.extra_ca_pem;
  return o;
}

// The callbacks hold their own copies of the label and agent id, but `events` is a bare pointer,
// so it must stay valid for as long as the agent can call back. When it is null, events are
// dropped.
SipAgentEvents agent_events(HostEvents* events, std::string label, std::string agent_id) {
  auto emit = [events, label](std::string_view name, const json& payload) {
    if (events != nullptr) events->emit_to(label, name, payload);
  };
  SipAgentEvents e;
  // The inviteId sent here is what the page passes to sip.respond to answer this call.
  e.on_invite = [emit, agent_id](const SipInvite& invite) {
    emit("sip-invite", {{"agentId", agent_id},
                        {"inviteId", invite.invite_id},
                        {"callId", invite.call_id},
                        {"request", message_to_json(invite.request)}});
  };
  e.on_call_missed = [emit, agent_id](const std::string& invite_id, const std::string& call_id) {
    emit("sip-call-missed", {{"agentId", agent_id}, {"inviteId", invite_id}, {"callId", call_id}});
  };
  e.on_call_ended = [emit, agent_id](const std::string& call_id) {
    emit("sip-call-ended", {{"agentId", agent_id}, {"callId", call_id}});
  };
  e.on_message = [emit, agent_id](const SipMessage& m) {
    emit("sip-message", {{"agentId", agent_id}, {"request", message_to_json(m)}});
  };
  e.on_error = [emit, agent_id](const std::string& message) {
    emit("sip-error", {{"agentId", agent_id}, {"message", message}});
  };
  return e;
}

void register_sip(FacilityRegistry& registry, const std::shared_ptr<TelephonyState>& state) {
  boost::asio::io_context& io = registry.runtime().io();

  registry.add_blocking("sip.start", [state, &io](const FacilityCall& call) -> Result<json> {
    CVL_TRY(options, agent_options(call, state->options));
    // The id is made before the agent starts because the event callbacks carry it.
    const std::string id = "sip-" + random_hex(8);
    // Starting happens before the lock is taken, and a failed start returns here with nothing
    // stored.
    CVL_TRY(agent, SipAgent::start(io, std::move(options), agent_events(call.events, call.window_label, id)));
    // Built before the agent pointer is moved into the map below, after which `agent` would be
    // empty.
    json answer = {{"agentId", id},
                   {"publicAddress", agent->public_address()},
                   {"localPort", agent->local_port()},
                   {"transport", sip_transport_name(agent->transport())}};
    std::lock_guard lock(state->mutex);
    state->agents.emplace(id, std::move(agent));
    state->owners.emplace(id, call.window_label);
    return answer;
  });

  registry.add_blocking("sip.stop", [state](const FacilityCall& call) -> Result<json> {
    CVL_TRY(id, facility_arg<std::string>(call, "agentId"));
    // Taken out under the lock and stopped after it. An unknown id still answers with null, so
    // stopping twice is harmless to the page.
    std::shared_ptr<SipAgent> agent;
    {
      std::lock_guard lock(state->mutex);
      if (auto it = state->agents.find(id); it != state->agents.end()) {
        agent = std::move(it->second);
        state->agents.erase(it);
        state->owners.erase(id);
      }
    }
    if (agent) agent->stop();
    return json();
  });

  registry.add("sip.send", [state](FacilityCall call) {
    // Each step passes on the error of the one before, so the single check on `agent` reports the
    // first failure. Without an agentId, for example, request, message and agent all end up
    // carrying that error.
    auto id = facility_arg<std::string>(call, "agentId");
    auto request = id ? facility_arg<json>(call, "request") : Result<json>(id.take_error());
    auto message = request ? request_from_json(*request) : Result<SipMessage>(request.take_error());
    auto agent = message ? state->agent(*id) : Result<std::shared_ptr<SipAgent>>(message.take_error());
    if (!agent) {
      call.answer(agent.take_error());
      return;
    }
    // A strong pointer in the callback would let a pending request keep a stopped agent alive. If
    // the agent is gone when the response arrives, the page still gets the response, just without
    // publicAddress and publicPort.
    std::weak_ptr<SipAgent> weak = *agent;
    (*agent)->send(std::move(*message), [answer = call.answer, weak](Result<SipMessage> response) {
      if (!response) {
        answer(response.take_error());
        return;
      }
      json out = message_to_json(*response);
      if (auto a = weak.lock()) {
        out["publicAddress"] = a->public_address();
        out["publicPort"] = a->public_port();
      }
      answer(std::move(out));
    });
  });

  // Answers a challenge without sending anything: the page gets its request back with credentials
  // added and sends it itself through sip.send. The challenge's status decides the header,
  // Proxy-Authorization for 407 and Authorization otherwise.
  registry.add_blocking("sip.signRequest", [state](const FacilityCall& call) -> Result<json> {
    CVL_TRY(id, facility_arg<std::string>(call, "agentId"));
    CVL_TRY(request_json, facility_arg<json>(call, "request"));
    CVL_TRY(response_json, facility_arg<json>(call, "response"));
    CVL_TRY(context, facility_arg_or<std::string>(call, "context", ""));
    CVL_TRY(request, request_from_json(request_json));
    CVL_TRY(challenge, challenge_from_json(response_json));
    CVL_TRY(agent, state->agent(id));
    if (auto signed_ok = agent->sign_request(request, challenge, context); !signed_ok) return signed_ok.take_error();
    // The page's own request back, with the one header added.
    const char* name = challenge.status == 407 ? "Proxy-Authorization" : "Authorization";
    // Copying the page's JSON keeps its own header spelling and the entries that request_from_json
    // leaves out, such as Via.
    json out = request_json;
    // The headers are rebuilt so that credentials from an earlier attempt are dropped whatever
    // their case; otherwise an old "authorization" would remain beside the new "Authorization".
    json headers = json::object();
    if (out["headers"].is_object())
      for (const auto& [key, value] : out["headers"].items())
        if (!ascii_iequals(key, name)) headers[key] = value;
    // Relies on sign_request having stored its result under the same header name for this status.
    headers[name] = *request.header(name);
    out["headers"] = std::move(headers);
    return out;
  });

  registry.add_blocking("sip.generateTag", [](const FacilityCall&) -> Result<json> { return json(make_sip_tag()); });

  registry.add_blocking("sip.respond", [state](const FacilityCall& call) -> Result<json> {
    CVL_TRY(id, facility_arg<std::string>(call, "agentId"));
    CVL_TRY(invite_id, facility_arg<std::string>(call, "inviteId"));
    CVL_TRY(status, facility_arg<int>(call, "status"));
    CVL_TRY(agent, state->agent(id));
    if (auto r = agent->respond(invite_id, status); !r) return r.take_error();
    return json();
  });
}

void register_ami(FacilityRegistry& registry, const std::shared_ptr<TelephonyState>& state) {
  registry.add_blocking("telephony.setPhoneSystem", [state](const FacilityCall& call) -> Result<json> {
    // A missing or null host clears the saved address, after which ami.connect refuses until a new
    // one is set. Sockets already in the map are not touched.
    if (!call.args.is_object() || !call.args.contains("host") || call.args["host"].is_null()) {
      state->phone_system->set(std::nullopt);
      return json();
    }
    CVL_TRY(host, facility_arg<std::string>(call, "host"));
    CVL_TRY(port, facility_arg<std::uint16_t>(call, "port"));
    if (!plain_host(host)) return error(facility_args_text(call, "host", "not a host name or address"));
    if (port == 0) return error(facility_args_text(call, "port", "expected 1 to 65535"));
    state->phone_system->set(PhoneSystemAddress{ascii_lower(host), port});
    return json();
  });

  registry.add_blocking("ami.connect", [state](const FacilityCall& call) -> Result<json> {
    CVL_TRY(host, facility_arg<std::string>(call, "host"));
    CVL_TRY(port, facility_arg<std::uint16_t>(call, "port"));
    // Read once, so the check and the connection use the same address even if
    // telephony.setPhoneSystem runs in between.
    const auto saved = state->phone_system->get();
    if (!saved) return error("AMI connect refused: no phone system is saved");
    // With pbx.local:5038 saved, "PBX.LOCAL" and 5038 pass, while port 5039 is refused. Names are
    // compared as text, so the same machine given by its IP address is refused too.
    if (!ascii_iequals(host, saved->host) || port != saved->port)
      return error("AMI connect refused: `" + host + ":" + std::to_string(port) + "` is not the saved phone system");
    // Connecting can take up to the full timeout, so it is done before the mutex is taken.
    CVL_TRY(socket, AmiSocket::connect(saved->host, saved->port, kAmiConnectTimeout));
    const std::string id = "ami-" + random_hex(8);
    std::lock_guard lock(state->mutex);
    state->ami_sockets.emplace(id, std::move(socket));
    state->owners.emplace(id, call.window_label);
    return json{{"socketId", id}};
  });

  registry.add_blocking("ami.write", [state](const FacilityCall& call) -> Result<json> {
    CVL_TRY(id, facility_arg<std::string>(call, "socketId"));
    CVL_TRY(data, facility_arg<std::string>(call, "data"));
    // Checked before the lookup, so nothing from a refused text reaches the socket.
    if (!ami_text_is_clean(data)) return error("AMI write refused: control characters in a line");
    CVL_TRY(socket, state->ami(id));
    if (auto r = socket->write(data); !r) return r.take_error();
    return json();
  });

  registry.add_blocking("ami.read", [state](const FacilityCall& call) -> Result<json> {
    CVL_TRY(id, facility_arg<std::string>(call, "socketId"));
    CVL_TRY(timeout, facility_arg_or<std::uint32_t>(call, "timeoutMs", 0));
    CVL_TRY(socket, state->ami(id));
    // A timeoutMs of 45000 waits at most 30000, so a page that wants to wait longer has to read
    // again. The wait runs without the mutex, which lets writes and ami.close proceed meanwhile.
    CVL_TRY(text, socket->read(std::chrono::milliseconds(std::min(timeout, kAmiReadLimitMs))));
    return json(utf8_lossy(text));
  });

  registry.add_blocking("ami.close", [state](const FacilityCall& call) -> Result<json> {
    CVL_TRY(id, facility_arg<std::string>(call, "socketId"));
    // Same pattern as sip.stop: the entry is removed under the lock, the socket closed outside it,
    // and an unknown id answers with null.
    std::shared_ptr<AmiSocket> socket;
    {
      std::lock_guard lock(state->mutex);
      if (auto it = state->ami_sockets.find(id); it != state->ami_sockets.end()) {
        socket = std::move(it->second);
        state->ami_sockets.erase(it);
        state->owners.erase(id);
      }
    }
    if (socket) socket->close();
    return json();
  });
}

}  // namespace

// Call once per registry with a non-null phone_system, which the AMI handlers use unchecked. The
// handlers share ownership of the state, so it lives as long as they do; the runtime is held by
// reference and must outlive them.
void register_telephony_facilities(FacilityRegistry& registry, std::shared_ptr<PhoneSystemServer> phone_system,
                                   TelephonyFacilityOptions options) {
  auto state = std::make_shared<TelephonyState>();
  state->phone_system = std::move(phone_system);
  state->options = std::move(options);
  register_sip(registry, state);
  register_ami(registry, state);
  // A reloaded page starts its own agents and sockets again; those of the
  // document before would keep registering and holding the line otherwise.
  Runtime& runtime = registry.runtime();
  // The ids vanish from the maps at once, so later calls cannot find them, while the stopping and
  // closing moves to a blocking thread to keep the notifying thread free.
  registry.on_document_gone([state, &runtime](std::string_view label) {
    // release() runs once here; the call inside decltype only names the type and is not evaluated.
    // The shared pointer keeps the agents and sockets alive until the posted work has run.
    auto gone = std::make_shared<decltype(state->release(label))>(state->release(label));
    if (gone->first.empty() && gone->second.empty()) return;
    runtime.post_blocking([gone] {
      for (auto& agent : gone->first) agent->stop();
      for (auto& socket : gone->second) socket->close();
    });
  });
}

}  // namespace cvl
