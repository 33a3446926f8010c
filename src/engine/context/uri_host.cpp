#include "engine/context/uri_host.hpp"

#include <glib.h>

#include <memory>

namespace tallowmere {

std::string uriHost(const char* uri) {
  if (uri == nullptr) return {};
  const std::unique_ptr<GUri, decltype(&g_uri_unref)> parsed(
      g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr), &g_uri_unref);
  if (!parsed) return {};
  const char* host = g_uri_get_host(parsed.get());
  return host ? host : "";
}

}  // namespace tallowmere
