/*
 * Turns a window size into key file text and back. Reading first looks for a group header: text
 * with one goes through GLib's key file parser, text without one through a plain line reader. Both
 * feed their values to the same Fields, so the checks on values and on missing keys are the same
 * for either form. The outcome is a size or a problem text, never both.
 */
#include "app/ui/window_size_memory.hpp"

#include <glib.h>

#include <charconv>
#include <utility>

#include "glib/gobject_ref.hpp"
#include "glib/key_file.hpp"

namespace tallowmere {

namespace {

// The group of the file's keys.
constexpr const char* kGroup = "Main window";
// X's limit for a window's side.
constexpr int kLargestSide = 32767;
// How much of a bad value a problem quotes: a broken file may hold anything.
constexpr std::size_t kQuotedValue = 40;

// The whole value must be a number from 1 to 32767. "800px" leaves characters unread,
// "99999999999" overflows int and an empty value has no digits, so each gives nothing; "0" parses
// but fails the range.
std::optional<int> parseSide(std::string_view value) {
  int side = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), side);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  if (side < 1 || side > kLargestSide) return std::nullopt;
  return side;
}

// Gathers the values as they are read; a field still empty at the end means that its key never
// came.
struct Fields {
  std::optional<int> width;
  std::optional<int> height;
  std::optional<bool> maximized;

  // Why the value cannot be the key's, or nothing; keys it does not know are passed over.
  std::optional<std::string> take(std::string_view key, std::string_view value) {
    const auto bad = [&] {
      return std::string(key) + " cannot be '" + std::string(value.substr(0, kQuotedValue)) +
             (value.size() > kQuotedValue ? "...'" : "'");
    };
    if (key == "width" || key == "height") {
      const std::optional<int> side = parseSide(value);
      if (!side) return bad();
      (key == "width" ? width : height) = side;
    } else if (key == "maximized") {
      // Only these exact words pass; "True" or "1" is a problem, not false.
      if (value != "true" && value != "false") return bad();
      maximized = value == "true";
    }
    return std::nullopt;
  }

  // Names the first missing key in the order width, height, maximized: with only a height read,
  // the problem is "no width in it".
  ParsedWindowSize result() const {
    if (!width || !height || !maximized) {
      return {std::nullopt, std::string("no ") +
                                (!width    ? "width"
                                 : !height ? "height"
                                           : "maximized") +
                                " in it"};
    }
    return {WindowSize{*width, *height, *maximized}, {}};
  }
};

// The file as it was before it was a key file: key=value lines and no group.
ParsedWindowSize parseLines(std::string_view text) {
  Fields fields;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // On a last line without a newline, end is npos: substr then takes all that is left, and the
    // next statement empties text, which ends the loop.
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank lines are skipped, so a problem names the line's real place in the
    // file.
    ++lineNumber;
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return {std::nullopt, "line " + std::to_string(lineNumber) + " is not key=value"};
    }
    // A filled optional means failure here. Only the first '=' splits the line, so "width=8=0"
    // offers "8=0", which is refused.
    if (std::optional<std::string> problem =
            fields.take(line.substr(0, equals), line.substr(equals + 1))) {
      return {std::nullopt, "line " + std::to_string(lineNumber) + ": " + *problem};
    }
  }
  return fields.result();
}

}  // namespace

std::string formatWindowSize(const WindowSize& size) {
  const KeyFile file(g_key_file_new());
  g_key_file_set_integer(file.get(), kGroup, "width", size.width);
  g_key_file_set_integer(file.get(), kGroup, "height", size.height);
  g_key_file_set_boolean(file.get(), kGroup, "maximized", size.maximized);
  return keyFileText(file.get());
}

ParsedWindowSize parseWindowSize(std::string_view text) {
  // The key file parser would reject keys that stand before any group, so text without a header
  // must not reach it.
  if (!hasGroupHeader(text)) return parseLines(text);
  const KeyFile file(g_key_file_new());
  GErrorOwner error;
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE,
                                 &error.error)) {
    return {std::nullopt, error.error->message};
  }
  Fields fields;
  for (const char* key : {"width", "height", "maximized"}) {
    // Null when the key or the whole group is absent; skipping it leaves the field empty for
    // result() to report.
    const GText value(g_key_file_get_value(file.get(), kGroup, key, nullptr));
    if (!value) continue;
    if (std::optional<std::string> problem = fields.take(key, value.get())) {
      return {std::nullopt, *std::move(problem)};
    }
  }
  return fields.result();
}

}  // namespace tallowmere
