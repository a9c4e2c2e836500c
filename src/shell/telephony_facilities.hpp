// The page's telephony sockets: the SIP user agent and the AMI line socket
// (the web view has no sockets of its own).
//
//   "telephony.setPhoneSystem" {host, port} | {}   → null (saves or clears the phone system)
//   "sip.start"  {transport, server, port, localPort, tls?: {key, cert},
//                 credentials: {user, password}, keepaliveTargets?: [{uri, interval}],
//                 timerB?}                          → {agentId, publicAddress, localPort, transport}
//   "sip.stop"   {agentId}                          → null
//   "sip.send"   {agentId, request}                 → the final response (below), or an error text
//   "sip.signRequest" {agentId, request, response, context} → the request with its Authorization
//   "sip.generateTag"                               → a new tag
//   "sip.respond" {agentId, inviteId, status}       → null (100 to 199 on a ringing INVITE)
//   "ami.connect" {host, port}                      → {socketId} (only the saved phone system)
//   "ami.write"  {socketId, data}                   → null
//   "ami.read"   {socketId, timeoutMs}              → the text that arrived, "" after the time-out
//   "ami.close"  {socketId}                         → null
//
// A request is {method, uri, headers: {name: text | [text]}, body?}; a
// message the agent heard {method, uri} or {status, reason}, with headers
// {lower-case name: [text]} and body; a response also carries the agent's
// publicAddress and publicPort. Events to the window that started the agent:
// "sip-invite" {agentId, inviteId, callId, request}, "sip-call-missed"
// {agentId, inviteId, callId}, "sip-call-ended" {agentId, callId},
// "sip-message" {agentId, request}, "sip-error" {agentId, message}.
//
// Refused, with these texts:
//   "SIP request refused: invalid method `{m}`", "… invalid URI `{uri}`",
//   "… invalid header `{name}`" (control characters, or a name that is no token),
//   "SIP agent `{id}` not found",
//   "AMI connect refused: no phone system is saved",
//   "AMI connect refused: `{host}:{port}` is not the saved phone system",
//   "AMI write refused: control characters in a line",
//   "AMI socket `{id}` not found".
#pragma once

#include <memory>
#include <string>

#include "shell/facility_registry.hpp"
#include "shell/phone_system_server.hpp"

namespace cvl {

struct TelephonyFacilityOptions {
  // PEM certificates the SIP agent trusts beside the system's CA store.
  std::string extra_ca_pem;
};

void register_telephony_facilities(FacilityRegistry& registry, std::shared_ptr<PhoneSystemServer> phone_system,
                                   TelephonyFacilityOptions options = {});

}  // namespace cvl
