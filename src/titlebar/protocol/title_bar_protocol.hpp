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
//                  "maximized <flag>", 0 or 1, whether the window is maximised;
//   bar -> window: "back", "forward", "reload", "stop", or "plug <X window id>";
//                  the window's controls: "close", "minimize", "maximize" (or back from it);
//                  a press on the bar's own space: "move <button> <x> <y> <time>" (the window
//                  follows the pointer) or "menu <button> <x> <y> <time>" (the window's menu),
//                  with the press's button, its place on the screen and its time.
namespace tallowmere {

// Longer datagrams are refused whole rather than cut.
inline constexpr std::size_t kMaxTitleBarMessageBytes = 4096;

enum class BarCommand { Back, Forward, Reload, Stop, Close, Minimize, Maximize };

// The bar's plug is realised and waits to be added to the window's socket.
struct PlugReady {
  std::uint32_t windowId = 0;
  friend bool operator==(const PlugReady&, const PlugReady&) = default;
};

// A press on the bar's empty space, which the window answers as a title bar's.
struct WindowPress {
  enum class Kind { Move, Menu };
  Kind kind = Kind::Move;
  std::uint32_t button = 1;
  std::int32_t xRoot = 0;
  std::int32_t yRoot = 0;
  std::uint32_t time = 0;
  friend bool operator==(const WindowPress&, const WindowPress&) = default;
};

using BarMessage = std::variant<BarCommand, PlugReady, WindowPress>;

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

// Whether the window is maximised, which its maximise control shows.
std::optional<bool> parseMaximizedMessage(std::string_view datagram);
std::string encodeMaximizedMessage(bool maximized);

inline constexpr std::uint32_t kFullProgress = 1000;
// Per mille of the page's load, shown while the page loads.
std::optional<std::uint32_t> parseProgressMessage(std::string_view datagram);
std::string encodeProgressMessage(std::uint32_t perMille);

// A canonical decimal (digits only, no sign, no leading zero) within [min, max].
std::optional<std::uint64_t> parseDecimal(std::string_view text, std::uint64_t min,
                                          std::uint64_t max);

}  // namespace tallowmere
