#include "engine/page_rules/download_file_name.hpp"

#include <glib.h>

#include <cstddef>

namespace tallowmere {

namespace {

constexpr std::string_view kFallbackName = "download";
// The longest name most file systems take, in bytes.
constexpr std::size_t kMaxNameBytes = 255;

// Controls, and the invisible format characters that reorder or hide what the name shows
// (bidirectional controls, zero-width characters, the byte order mark).
bool isHidden(gunichar character) {
  const GUnicodeType type = g_unichar_type(character);
  return type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT;
}

}  // namespace

std::string downloadFileName(std::string_view suggested) {
  const std::size_t lastSeparator = suggested.find_last_of("/\\");
  if (lastSeparator != std::string_view::npos) suggested.remove_prefix(lastSeparator + 1);

  std::string name;
  const char* next = suggested.data();
  const char* const end = suggested.data() + suggested.size();
  while (next < end) {
    const gunichar character = g_utf8_get_char_validated(next, end - next);
    if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) {
      // Not UTF-8: the byte goes.
      ++next;
      continue;
    }
    const char* const start = next;
    next = g_utf8_next_char(next);
    if (isHidden(character)) continue;
    // Leading dots would hide the file; leading spaces only disguise it.
    if (name.empty() && (character == '.' || character == ' ')) continue;
    const auto length = static_cast<std::size_t>(next - start);
    if (name.size() + length > kMaxNameBytes) break;
    name.append(start, length);
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? std::string(kFallbackName) : name;
}

}  // namespace tallowmere
