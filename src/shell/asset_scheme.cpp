/*
 * Answers WebKit's requests for the app's scheme: the path is looked up in the asset table, the
 * content decompressed, its type determined, and body and headers handed over as one response. A
 * failed lookup or decompression ends the request with an error instead. The registered callback
 * reads the caller's AssetSource through a raw pointer on each request.
 */
#include "shell/asset_scheme.hpp"

#include <webkit2/webkit2.h>

#include "common/ids.hpp"
#include "common/log.hpp"
#include "shell/app_origin.hpp"
#include "shell/brotli_decode.hpp"
#include "shell/content_policy.hpp"
#include "shell/mime_type.hpp"

namespace cvl {

namespace {

void fail(WebKitURISchemeRequest* request, int code, const char* text) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, text);
  // WebKit does not take over the error, so it is freed here afterwards.
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& source = *static_cast<const AssetSource*>(user_data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto hit = lookup_asset(path != nullptr ? path : "", source.table, [](std::string_view line) { log_err(line); });
  if (!hit) return fail(request, G_IO_ERROR_NOT_FOUND, "asset not found");
  auto body = brotli_decompress(hit->brotli);
  if (!body) return fail(request, G_IO_ERROR_INVALID_DATA, body.error().c_str());

  // Worked out while the body is still in place; the next statement moves it away.
  std::string mime = mime_type_for(hit->path, *body);
  auto* content = new std::string(std::move(*body));
  // The bytes point into the heap string without copying it. The string must therefore live until
  // the last reference to the bytes is gone, which may be after this function returns; the
  // callback deletes it then.
  GBytes* bytes = g_bytes_new_with_free_func(
      content->data(), content->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, content);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  std::string content_type = is_text_mime(mime) ? mime + "; charset=utf-8" : mime;
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kAppOrigin).c_str());
  // Only HTML gets a policy, and it is built per request because the nonces must differ from page
  // to page.
  if (mime == "text/html") {
    // Fresh nonces per page, for scripts and styles the shell itself adds.
    std::string policy = content_security_policy(source.script_hashes, random_hex(16), random_hex(16));
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request and the response hold their own references by now, so these three calls give up
  // only the local ones; leaving one out would leak the body on each request.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetSource& source) {
  const std::string scheme(kAppScheme);
  // The cast only fits the pointer to the callback's untyped argument; serve reads it as const.
  // The null destroy function leaves ownership with the caller.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<AssetSource*>(&source), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace cvl
