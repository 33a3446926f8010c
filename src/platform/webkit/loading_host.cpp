/*
 * Parses the address with GLib and copies its host out before freeing the parsed URI, which owns
 * that string.
 */
#include "platform/webkit/loading_host.hpp"

#include <glib.h>

namespace tallowmere {

std::string loadingHost(const char* uri) {
  if (uri == nullptr) return {};
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return {};
  const char* host = g_uri_get_host(parsed);
  std::string shown = host ? host : "";
  g_uri_unref(parsed);
  return shown;
}

}  // namespace tallowmere
