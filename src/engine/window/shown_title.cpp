#include "engine/window/shown_title.hpp"

#include <glib.h>

namespace tallowmere {

std::string shownTitle(std::string_view title) {
  std::string shown;
  shown.reserve(title.size());
  const char* at = title.data();
  const char* const end = at + title.size();
  while (at < end) {
    // NUL is a control character, though GLib reads it as a sequence cut short.
    if (*at == '\0') {
      ++at;
      continue;
    }
    const gunichar c = g_utf8_get_char_validated(at, end - at);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      shown += "\xEF\xBF\xBD";  // U+FFFD for each byte that is not UTF-8
      ++at;
      continue;
    }
    const char* next = g_utf8_next_char(at);
    switch (g_unichar_type(c)) {
      case G_UNICODE_FORMAT:
        break;
      case G_UNICODE_CONTROL:
      case G_UNICODE_LINE_SEPARATOR:
      case G_UNICODE_PARAGRAPH_SEPARATOR:
        if (g_unichar_isspace(c) && !shown.empty() && shown.back() != ' ') shown += ' ';
        break;
      default:
        shown.append(at, next);
    }
    at = next;
  }
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  shown.erase(0, shown.find_first_not_of(' '));
  return shown;
}

}  // namespace tallowmere
