#pragma once

#include <glib.h>

#include <memory>

namespace tallowmere {

struct GFreeDeleter {
  void operator()(char* text) const { g_free(text); }
};

// Owns a string that GLib hands over and g_free releases.
using GText = std::unique_ptr<char, GFreeDeleter>;

}  // namespace tallowmere
