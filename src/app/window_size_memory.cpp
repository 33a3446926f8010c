/*
 * Writes a window size as three key=value lines and reads such text back. The reader cuts the text
 * line by line, checks each known key's value and stops at the first bad line with a problem that
 * gives its number. Only after the last line does it check that all three keys came.
 */
#include "app/window_size_memory.hpp"

#include <charconv>

namespace tallowmere {

namespace {

// X's limit for a window's side.
constexpr int kLargestSide = 32767;
// How much of a bad value a problem quotes: a broken file may hold anything.
constexpr std::size_t kQuotedValue = 40;

// Refuses anything but a complete number within the limits: "80 " leaves a space unread, "-5"
// parses but is below 1, and 32768 is one too many.
std::optional<int> parseSide(std::string_view value) {
  int side = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), side);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  if (side < 1 || side > kLargestSide) return std::nullopt;
  return side;
}

}  // namespace

std::string formatWindowSize(const WindowSize& size) {
  return "width=" + std::to_string(size.width) + "\nheight=" + std::to_string(size.height) +
         "\nmaximized=" + (size.maximized ? "true" : "false") + "\n";
}

ParsedWindowSize parseWindowSize(std::string_view text) {
  // Empty until the key is read, which tells a missing key from any value. A repeated key
  // overwrites the earlier one, so the last wins.
  std::optional<int> width;
  std::optional<int> height;
  std::optional<bool> maximized;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // Steps past the newline, or empties the text when there is none. For "width=800" followed by
    // a newline, end is 9 and the next line starts at 10.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return {std::nullopt, "line " + std::to_string(lineNumber) + " is not key=value"};
    }
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    // Quotes at most 40 characters of the value and adds dots only when something was cut.
    const auto bad = [&] {
      return ParsedWindowSize{std::nullopt, "line " + std::to_string(lineNumber) + ": " +
                                                std::string(key) + " cannot be '" +
                                                std::string(value.substr(0, kQuotedValue)) +
                                                (value.size() > kQuotedValue ? "...'" : "'")};
    };
    if (key == "width" || key == "height") {
      const std::optional<int> side = parseSide(value);
      if (!side) return bad();
      (key == "width" ? width : height) = side;
    } else if (key == "maximized") {
      if (value != "true" && value != "false") return bad();
      maximized = value == "true";
    }
  }
  // All three are required; the nested choice names just the first one missing.
  if (!width || !height || !maximized) {
    return {std::nullopt, std::string("no ") +
                              (!width    ? "width"
                               : !height ? "height"
                                         : "maximized") +
                              " in it"};
  }
  return {WindowSize{*width, *height, *maximized}, {}};
}

}  // namespace tallowmere
