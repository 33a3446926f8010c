#pragma once

#include <glib.h>

#include <memory>
#include <string>
#include <string_view>

#include "glib/g_text.hpp"

namespace tallowmere {

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_unref(file); }
};

// Owns a GKeyFile.
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// Whether the text starts, past blank lines and comments, with a [group]. Files written before
// they were key files have none, and GKeyFile reads no key outside a group.
inline bool hasGroupHeader(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos || line[start] == '#') continue;
    return line[start] == '[';
  }
  return false;
}

// The text GKeyFile writes for it.
inline std::string keyFileText(GKeyFile* file) {
  gsize length = 0;
  const GText data(g_key_file_to_data(file, &length, nullptr));
  return data ? std::string(data.get(), length) : std::string();
}

}  // namespace tallowmere
