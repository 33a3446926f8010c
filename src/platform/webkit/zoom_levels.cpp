/*
 * Moves a zoom level along a fixed ladder, keeps levels per host as text, and turns smooth scroll
 * deltas into whole steps. The text is parsed afresh for each lookup and rewritten in full for
 * each change; only ScrollZoomSteps carries state between calls, the part step not yet used.
 */
#include "platform/webkit/zoom_levels.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

namespace tallowmere {

namespace {

// Must stay in ascending order: nextZoomLevel takes the first match from either end, and parse
// uses the two ends as its accepted range.
constexpr std::array kLevels{0.30, 0.50, 0.67, 0.80, 0.90, 1.00, 1.10,
                             1.20, 1.33, 1.50, 1.70, 2.00, 2.40, 3.00};
// Levels read back from text, or set by the engine, are never quite the step they were.
constexpr double kSlack = 0.005;

bool isDefault(double level) {
  return std::fabs(level - 1.0) < kSlack;
}

std::map<std::string, double, std::less<>> parse(std::string_view remembered) {
  std::map<std::string, double, std::less<>> levels;
  std::istringstream lines{std::string(remembered)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string host;
    std::string number;
    std::string rest;
    // Exactly two words make a line: "a.org 1.50" is read, "a.org" and "a.org 1.50 x" are skipped.
    if (!(words >> host >> number) || (words >> rest)) continue;
    char* end = nullptr;
    const double level = g_ascii_strtod(number.c_str(), &end);
    if (end == number.c_str() || *end != '\0') continue;
    if (level < kLevels.front() - kSlack || level > kLevels.back() + kSlack) continue;
    // When a host appears twice, the later line wins.
    levels.insert_or_assign(host, level);
  }
  return levels;
}

}  // namespace

double nextZoomLevel(double current, ZoomStep step) {
  switch (step) {
    case ZoomStep::In:
      for (double level : kLevels) {
        // At 1.329 the bound is 1.334, so the step goes to 1.50 and not to the 1.33 already shown.
        if (level > current + kSlack) return level;
      }
      return kLevels.back();
    case ZoomStep::Out:
      for (auto level = kLevels.rbegin(); level != kLevels.rend(); ++level) {
        if (*level < current - kSlack) return *level;
      }
      return kLevels.front();
    case ZoomStep::Reset:
      return 1.0;
  }
  return 1.0;
}

double zoomLevelFor(std::string_view remembered, std::string_view host) {
  const auto levels = parse(remembered);
  const auto found = levels.find(host);
  return found == levels.end() ? 1.0 : found->second;
}

std::string rememberZoomLevel(std::string_view remembered, std::string_view host, double level) {
  auto levels = parse(remembered);
  if (isDefault(level)) {
    levels.erase(std::string(host));
  } else {
    levels.insert_or_assign(std::string(host), level);
  }
  std::string text;
  for (const auto& [name, value] : levels) {
    char number[G_ASCII_DTOSTR_BUF_SIZE];
    // Formatted with a point whatever the locale, to match g_ascii_strtod in parse.
    text += name + " " + g_ascii_formatd(number, sizeof number, "%.2f", value) + "\n";
  }
  return text;
}

int ScrollZoomSteps::smooth(double deltaY) {
  if (!std::isfinite(deltaY) || deltaY == 0) return 0;
  // Turning back starts afresh, so the first step back does not first undo a part step.
  if ((deltaY < 0) != (pending_ < 0)) pending_ = 0;
  // More than the whole range of levels leads nowhere further.
  constexpr double kMost = static_cast<double>(kLevels.size());
  // With 14 levels, a delta of 100 counts as 14, which also keeps the cast to int in range.
  pending_ = std::clamp(pending_ + deltaY, -kMost, kMost);
  // Deltas such as tenths never add up to exactly one.
  constexpr double kRounding = 1e-6;
  // Three deltas of -0.4 reach -1.2: whole is -1, the call returns 1, and -0.2 stays pending for
  // the next one.
  const double whole = std::trunc(pending_ + (pending_ < 0 ? -kRounding : kRounding));
  pending_ -= whole;
  if (std::fabs(pending_) < kRounding) pending_ = 0;
  return -static_cast<int>(whole);
}

}  // namespace tallowmere
