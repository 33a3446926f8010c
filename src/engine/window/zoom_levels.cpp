#include "engine/window/zoom_levels.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "glib/key_file.hpp"

namespace tallowmere {

namespace {

constexpr std::array kLevels{0.30, 0.50, 0.67, 0.80, 0.90, 1.00, 1.10,
                             1.20, 1.33, 1.50, 1.70, 2.00, 2.40, 3.00};
// Levels read back from text, or set by the engine, are never quite the step they were.
constexpr double kSlack = 0.005;

bool isDefault(double level) {
  return std::fabs(level - 1.0) < kSlack;
}

using Levels = std::map<std::string, double, std::less<>>;

// The group of the file's lines.
constexpr const char* kGroup = "Zoom";

std::optional<double> readLevel(const char* number) {
  char* end = nullptr;
  const double level = g_ascii_strtod(number, &end);
  if (end == number || *end != '\0') return std::nullopt;
  if (level < kLevels.front() - kSlack || level > kLevels.back() + kSlack) return std::nullopt;
  return level;
}

// The file as it was before it was a key file: "host level" lines.
Levels parseLines(std::string_view remembered) {
  Levels levels;
  std::istringstream lines{std::string(remembered)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string host;
    std::string number;
    std::string rest;
    if (!(words >> host >> number) || (words >> rest)) continue;
    if (const std::optional<double> level = readLevel(number.c_str())) {
      levels.insert_or_assign(host, *level);
    }
  }
  return levels;
}

Levels parse(std::string_view remembered) {
  if (!hasGroupHeader(remembered)) return parseLines(remembered);
  Levels levels;
  const KeyFile file(g_key_file_new());
  if (!g_key_file_load_from_data(file.get(), remembered.data(), remembered.size(), G_KEY_FILE_NONE,
                                 nullptr)) {
    return levels;
  }
  const std::unique_ptr<char*, decltype(&g_strfreev)> hosts(
      g_key_file_get_keys(file.get(), kGroup, nullptr, nullptr), &g_strfreev);
  if (!hosts) return levels;
  for (char** host = hosts.get(); *host != nullptr; ++host) {
    const GText number(g_key_file_get_value(file.get(), kGroup, *host, nullptr));
    if (!number) continue;
    if (const std::optional<double> level = readLevel(number.get())) {
      levels.insert_or_assign(*host, *level);
    }
  }
  return levels;
}

// A host the file can hold as a key, which the page's address decides: printable ASCII
// without what would end a key or start a comment.
bool fitsAsKey(std::string_view host) {
  if (host.empty() || host.front() == '#') return false;
  return std::all_of(host.begin(), host.end(),
                     [](char c) { return g_ascii_isgraph(c) && c != '=' && c != '[' && c != ']'; });
}

}  // namespace

double nextZoomLevel(double current, ZoomStep step) {
  switch (step) {
    case ZoomStep::In:
      for (double level : kLevels) {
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
  const KeyFile file(g_key_file_new());
  for (const auto& [name, value] : levels) {
    if (!fitsAsKey(name)) continue;
    char number[G_ASCII_DTOSTR_BUF_SIZE];
    g_key_file_set_value(file.get(), kGroup, name.c_str(),
                         g_ascii_formatd(number, sizeof number, "%.2f", value));
  }
  return keyFileText(file.get());
}

int ScrollZoomSteps::smooth(double deltaY) {
  if (!std::isfinite(deltaY) || deltaY == 0) return 0;
  // Turning back starts afresh, so the first step back does not first undo a part step.
  if ((deltaY < 0) != (pending_ < 0)) pending_ = 0;
  // More than the whole range of levels leads nowhere further.
  constexpr double kMost = static_cast<double>(kLevels.size());
  pending_ = std::clamp(pending_ + deltaY, -kMost, kMost);
  // Deltas such as tenths never add up to exactly one.
  constexpr double kRounding = 1e-6;
  const double whole = std::trunc(pending_ + (pending_ < 0 ? -kRounding : kRounding));
  pending_ -= whole;
  if (std::fabs(pending_) < kRounding) pending_ = 0;
  return -static_cast<int>(whole);
}

}  // namespace tallowmere
