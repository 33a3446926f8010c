#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "titlebar/protocol/title_bar_state.hpp"

// The messages between a web-view window and the instance drawing its title bar. Each message
// is one datagram of plain ASCII words:
//   window -> bar: "state <back> <forward> <loading> <title>", flags 0 or 1, the title being
//                  the rest of the datagram (UTF-8, possibly empty);
//                  "progress <per mille>", 0 to 1000, how far the page's load has come; a
//                  later version may add fields after one more space, which are ignored;
//                  "site <security> <host> <address>", security one of none, secure,
//                  insecure, untrusted; the host has no space and may be empty; the address is
//                  the rest (UTF-8, possibly empty);
//                  "zoom <per cent>", the page's zoom level, 1 to 10000; later fields after
//                  one more space are ignored, as for progress;
//   bar -> window: "back", "forward", "reload", "stop", "zoom-reset", or "plug <X window id>".
namespace tallowmere {

// Longer datagrams are refused whole rather than cut.
inline constexpr std::size_t kMaxTitleBarMessageBytes = 4096;

enum class BarCommand { Back, Forward, Reload, Stop, ZoomReset };

// The bar's plug is realised and waits to be added to the window's socket.
struct PlugReady {
  std::uint32_t windowId = 0;
  friend bool operator==(const PlugReady&, const PlugReady&) = default;
};

using BarMessage = std::variant<BarCommand, PlugReady>;

std::optional<BarMessage> parseBarMessage(std::string_view datagram);
std::string encodeBarMessage(const BarMessage& message);

std::optional<TitleBarState> parseStateMessage(std::string_view datagram);
// Always yields a message that parses: an over-long title is cut at a character boundary and
// invalid UTF-8 is replaced.
std::string encodeStateMessage(const TitleBarState& state);

std::optional<SiteIdentity> parseSiteMessage(std::string_view datagram);
// Always yields a message that parses, as encodeStateMessage does; spaces in the host are
// escaped.
std::string encodeSiteMessage(const SiteIdentity& site);

inline constexpr std::uint32_t kFullProgress = 1000;
// Per mille of the page's load, shown while the page loads.
std::optional<std::uint32_t> parseProgressMessage(std::string_view datagram);
std::string encodeProgressMessage(std::uint32_t perMille);

inline constexpr std::uint32_t kUnzoomedPercent = 100;
inline constexpr std::uint32_t kMaxZoomPercent = 10000;
// The page's zoom level in per cent, shown while it is not 100.
std::optional<std::uint32_t> parseZoomMessage(std::string_view datagram);
// Clamped to 1 .. kMaxZoomPercent, so that it always parses.
std::string encodeZoomMessage(std::uint32_t percent);

// A canonical decimal (digits only, no sign, no leading zero) within [min, max].
std::optional<std::uint64_t> parseDecimal(std::string_view text, std::uint64_t min,
                                          std::uint64_t max);

}  // namespace tallowmere
