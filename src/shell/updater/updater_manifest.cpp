/*
 * Reads an update manifest, compares versions and builds the endpoint URLs that the updater asks.
 * The target text ties these together: it goes into the URL, selects the entry under `platforms`
 * and is kept in the parsed manifest. Parsing stops at the first field that breaks a rule and
 * returns its error, so a returned manifest has a well-formed version and a permitted package URL,
 * though perhaps an empty signature.
 */
#include "shell/updater/updater_manifest.hpp"

#include "common/http_client.hpp"
#include "common/json_reader.hpp"
#include "common/platform.hpp"
#include "common/text.hpp"

namespace cvl {

namespace {

// This is `{{target}}` with its braces percent-encoded. The text is matched literally, so a
// template with plain braces would stay unexpanded.
constexpr std::string_view kTargetPlaceholder = "%7B%7Btarget%7D%7D";
constexpr std::string_view kVersionPlaceholder = "%7B%7Bcurrent_version%7D%7D";

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  // The search goes on behind the inserted text, so a replacement that contains the placeholder is
  // not expanded again.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// Only length and characters are checked, not the form: `beta` passes and later compares as
// version 0.
bool is_version_text(const std::string& v) {
  if (v.empty() || v.size() > 64) return false;
  for (char c : v) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
    if (!ok) return false;
  }
  return true;
}

// An absent field and a null both give an empty string; a value of another type is an error.
Result<std::string> optional_text(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::string();
  if (!it->is_string())
    return error(std::string("manifest field `") + key + "`: " + invalid_type_text(*it, "a string"));
  return it->get<std::string>();
}

// `where` puts the path before the key in error texts, as in `platforms.linux-x86_64.url`.
Result<std::string> required_text(const json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return error("missing field `" + where + key + "` in the update manifest");
  if (!it->is_string()) return error("manifest field `" + where + key + "`: " + invalid_type_text(*it, "a string"));
  return it->get<std::string>();
}

}  // namespace

// Splits a version into numbers after dropping everything from the first `-` or `+`: `1.4.0-rc.2`
// gives 1, 4, 0. A piece that is not a number counts as 0, so `v2.3` gives 0, 3, and empty pieces
// are skipped. The result is never empty.
std::vector<unsigned long long> version_pieces(std::string_view version) {
  auto cut = version.find_first_of("-+");
  if (cut != std::string_view::npos) version = version.substr(0, cut);
  std::vector<unsigned long long> pieces;
  std::size_t start = 0;
  while (start <= version.size()) {
    auto end = version.find('.', start);
    if (end == std::string_view::npos) end = version.size();
    auto piece = version.substr(start, end - start);
    if (!piece.empty()) {
      unsigned long long n = 0;
      // Eighteen digits always fit into 64 bits. A longer piece may wrap around in `n`, but that
      // value is dropped and 0 is used.
      bool number = piece.size() <= 18;
      for (char c : piece) {
        if (c < '0' || c > '9') {
          number = false;
          break;
        }
        n = n * 10 + static_cast<unsigned>(c - '0');
      }
      pieces.push_back(number ? n : 0);
    }
    start = end + 1;
  }
  if (pieces.empty()) pieces.push_back(0);
  return pieces;
}

bool is_newer_version(std::string_view candidate, std::string_view running) {
  auto a = version_pieces(candidate);
  auto b = version_pieces(running);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    unsigned long long x = i < a.size() ? a[i] : 0;
    unsigned long long y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

// The architecture is the one this program was built for, not one asked of the machine, and any
// build other than the two tested below reports x86_64. The result must match a key under
// `platforms` in the manifest.
std::string update_target() {
#if defined(__aarch64__)
  const char* arch = "aarch64";
#elif defined(__i386__)
  const char* arch = "i686";
#else
  const char* arch = "x86_64";
#endif
  return std::string(current_platform() == Platform::windows ? "windows-" : "linux-") + arch;
}

std::string expand_endpoint(std::string_view url_template, std::string_view target, std::string_view version) {
  std::string url(url_template);
  replace_all(url, kTargetPlaceholder, percent_encode(target));
  replace_all(url, kVersionPlaceholder, percent_encode(version));
  return url;
}

std::string endpoint_template_for_host(std::string_view host) {
  return "https://" + std::string(host) + "/api/updates/windows-manager/" + std::string(kTargetPlaceholder) + "/" +
         std::string(kVersionPlaceholder);
}

// Plain http is accepted only for a loopback host; a URL without a recognisable origin or host is
// refused.
bool is_allowed_update_url(const std::string& url) {
  auto origin = url_origin(url);
  if (!origin || origin->host.empty()) return false;
  if (origin->scheme == "https") return true;
  return origin->scheme == "http" && is_loopback_host(origin->host);
}

Result<UpdateManifest> parse_update_manifest(std::string_view body, std::string_view target) {
  auto parsed = parse_json_text(body);
  if (!parsed) return error("invalid update manifest: " + parsed.error());
  const json& doc = *parsed;
  if (!doc.is_object()) return error("invalid update manifest: " + invalid_type_text(doc, "a map"));

  UpdateManifest m;
  // Taken from the caller, since the manifest lists packages by target.
  m.target = std::string(target);
  CVL_TRY(version, required_text(doc, "version", ""));
  if (!is_version_text(version)) return error("invalid version `" + version + "` in the update manifest");
  m.version = version;
  CVL_TRY(notes, optional_text(doc, "notes"));
  m.notes = notes;
  CVL_TRY(pub_date, optional_text(doc, "pub_date"));
  m.pub_date = pub_date;

  auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object())
    return error("missing field `platforms` in the update manifest");
  auto entry = platforms->find(std::string(target));
  if (entry == platforms->end() || !entry->is_object())
    return error("the update manifest has no package for " + std::string(target));
  std::string where = "platforms." + std::string(target) + ".";
  CVL_TRY(url, required_text(*entry, "url", where));
  // A missing signature is refused when installing, before any download.
  CVL_TRY(signature, optional_text(*entry, "signature"));
  // Refusing here makes the whole endpoint count as failed, so check_endpoints moves on to the
  // next one.
  if (!is_allowed_update_url(url)) return error("refused update package URL (https only): " + url);
  m.url = url;
  m.signature = std::string(trim_ascii(signature));
  return m;
}

// The signature is left out of this JSON, so a manifest rebuilt from it could not be installed.
json to_json(const UpdateManifest& manifest) {
  json j = json::object();
  j["version"] = manifest.version;
  j["notes"] = manifest.notes;
  j["pub_date"] = manifest.pub_date;
  j["target"] = manifest.target;
  j["url"] = manifest.url;
  return j;
}

}  // namespace cvl
