/*
 * Takes the host out of an address in two forms, each from its own GLib parse: bare, and dressed
 * for display with brackets and port. Both give an empty string for a null address, one that does
 * not parse, or one without a host.
 */
#include "engine/context/uri_host.hpp"

#include <glib.h>

#include <memory>
#include <string_view>

namespace tallowmere {

std::string uriHost(const char* uri) {
  if (uri == nullptr) return {};
  const std::unique_ptr<GUri, decltype(&g_uri_unref)> parsed(
      g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr), &g_uri_unref);
  if (!parsed) return {};
  const char* host = g_uri_get_host(parsed.get());
  return host ? host : "";
}

std::string shownHost(const char* uri) {
  if (uri == nullptr) return {};
  const std::unique_ptr<GUri, decltype(&g_uri_unref)> parsed(
      g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr), &g_uri_unref);
  if (!parsed) return {};
  const char* host = g_uri_get_host(parsed.get());
  if (host == nullptr || *host == '\0') return {};
  // Without brackets, ::1 on port 8080 would read ::1:8080, and the port could not be told from
  // the address.
  std::string shown = std::string_view(host).find(':') != std::string_view::npos
                          ? "[" + std::string(host) + "]"
                          : std::string(host);
  const int port = g_uri_get_port(parsed.get());
  if (port < 0) return shown;
  // The scheme comes lower-cased from the parser.
  const std::string_view scheme = g_uri_get_scheme(parsed.get());
  // A scheme not listed gets -1, which no port reaching this line equals, so its port is shown.
  const int defaultPort = scheme == "https" || scheme == "wss" ? 443
                          : scheme == "http" || scheme == "ws" ? 80
                                                               : -1;
  if (port != defaultPort) shown += ":" + std::to_string(port);
  return shown;
}

}  // namespace tallowmere
