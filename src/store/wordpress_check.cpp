/*
 * Tests a WordPress login by sending one authenticated GET and turning the outcome into a sentence
 * for the caller. The command handler takes three arguments from its context, hands them to the
 * check and returns its text as JSON; a failure at any step ends the command with that error.
 */
#include "store/wordpress_check.hpp"

#include "common/http_client.hpp"

namespace cvl {

Result<std::string> check_wordpress_credentials(const std::string& url, const std::string& username,
                                                const std::string& password) {
  HttpRequest req;
  // Nothing is trimmed: a base ending in "/" gives a double slash.
  req.url = url + "/wp-json/wp/v2/products";
  auto origin = url_origin(req.url);
  // This comes before the credentials are put on the request, so a refused address never has them
  // attached.
  if (origin && origin->scheme == "http" && !is_loopback_host(origin->host))
    return error("Failed to connect: credentials are sent only over https (or to this machine)");
  req.basic_auth = BasicCredentials{username, password};
  req.keep_body = false;
  req.connect_timeout = std::chrono::seconds(10);
  req.total_timeout = std::chrono::seconds(30);
  auto r = http_send(req);
  if (!r) return error("Failed to connect: " + r.error());
  // Anything outside 200 to 299 counts as a failure, so a 301 or a 401 ends here with its status
  // text.
  if (r->status < 200 || r->status > 299) return error("WordPress sync failed: " + http_status_text(r->status));
  return std::string("WordPress sync successful");
}

void register_wordpress_commands(CommandRegistry& registry) {
  registry.define("sync_with_wordpress", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(url, ctx.arg<std::string>("url"));
    CVL_TRY(username, ctx.arg<std::string>("username"));
    CVL_TRY(password, ctx.arg<std::string>("password"));
    CVL_TRY(answer, check_wordpress_credentials(url, username, password));
    return json(answer);
  });
}

}  // namespace cvl
