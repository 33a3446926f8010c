#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
//                  "maximized <flag>", 0 or 1, whether the window is maximised;
//                  "size <width> <height> <scale>", the band in logical pixels and its integer
//                  scale; "place <x> <y>", the band's origin on the screen (for the bar's
//                  accessible extents and the screen places of its presses); "release
//                  <buffer>"; "pointer <kind> <x> <y> <button> <state> <time>", kind one of
//                  enter, leave, motion, press, release;
//                  "key <press|release> <keyval> <keycode> <state> <group> <time>";
//                  "focus <first|last|away|in|out>";
//   bar -> window: "back", "forward", "reload", "stop", "zoom-reset";
//                  the window's controls: "close", "minimize", "maximize" (or back from it);
//                  a press on the bar's own space: "move <button> <x> <y> <time>" (the window
//                  follows the pointer) or "menu <button> <x> <y> <time>" (the window's menu),
//                  with the press's button, its place on the screen and its time;
//                  "buffer <id> <width> <height> <stride> <scale>", carrying one sealed memfd
//                  of the bar's pixels (ARGB32, device pixels), the only message that carries a
//                  descriptor; "frame <id> <x> <y> <w> <h>...", the buffer's damaged
//                  rectangles in device pixels; "focus-out <next|prev>", the keyboard left the
//                  bar at an end; "tips <count>" then, for each tooltip, " <x> <y> <w> <h>
//                  <bytes>:<text>" in logical pixels; "a11y <plug id>".
namespace tallowmere {

// Longer datagrams are refused whole rather than cut.
inline constexpr std::size_t kMaxTitleBarMessageBytes = 4096;

enum class BarCommand { Back, Forward, Reload, Stop, ZoomReset, Close, Minimize, Maximize };

inline constexpr std::uint32_t kMaxBarScale = 4;
inline constexpr std::uint32_t kMaxBarWidth = 16384;  // logical pixels
inline constexpr std::size_t kMaxDamageRects = 16;
inline constexpr std::size_t kMaxTooltips = 32;
inline constexpr std::size_t kMaxAccessibleIdBytes = 512;

struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A buffer of the bar's pixels; its descriptor travels with the message.
struct BufferOffer {
  std::uint32_t id = 0;
  std::uint32_t width = 0;  // device pixels
  std::uint32_t height = 0;
  std::uint32_t stride = 0;  // bytes
  std::uint32_t scale = 1;
  friend bool operator==(const BufferOffer&, const BufferOffer&) = default;
};

// The buffer holds a new picture of the bar; only the damaged rectangles changed.
struct FrameReady {
  std::uint32_t id = 0;
  std::vector<PixelRect> damage;
  friend bool operator==(const FrameReady&, const FrameReady&) = default;
};

enum class FocusLeft { Next, Previous };

struct TooltipArea {
  PixelRect area;  // logical pixels
  std::string text;
  friend bool operator==(const TooltipArea&, const TooltipArea&) = default;
};
struct Tooltips {
  std::vector<TooltipArea> areas;
  friend bool operator==(const Tooltips&, const Tooltips&) = default;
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

// The bar's accessible tree, to be embedded under the window's.
struct AccessibleReady {
  std::string plugId;
  friend bool operator==(const AccessibleReady&, const AccessibleReady&) = default;
};

using BarMessage = std::variant<BarCommand, BufferOffer, FrameReady, FocusLeft, Tooltips,
                                AccessibleReady, WindowPress>;

// Only a buffer comes with a descriptor, and a buffer never without one.
bool carriesDescriptor(const BarMessage& message);

struct BandSize {
  std::uint32_t width = 0;  // logical pixels
  std::uint32_t height = 0;
  std::uint32_t scale = 1;
  friend bool operator==(const BandSize&, const BandSize&) = default;
};
struct BandPlace {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const BandPlace&, const BandPlace&) = default;
};
struct BufferRelease {
  std::uint32_t id = 0;
  friend bool operator==(const BufferRelease&, const BufferRelease&) = default;
};
enum class PointerKind { Enter, Leave, Motion, Press, Release };
struct PointerInput {
  PointerKind kind = PointerKind::Motion;
  std::int32_t x = 0;  // logical pixels in the band
  std::int32_t y = 0;
  std::uint32_t button = 0;
  std::uint32_t state = 0;  // GDK modifier mask
  std::uint32_t time = 0;
  friend bool operator==(const PointerInput&, const PointerInput&) = default;
};
struct KeyInput {
  bool press = true;
  std::uint32_t keyval = 0;
  std::uint32_t keycode = 0;
  std::uint32_t state = 0;
  std::uint32_t group = 0;
  std::uint32_t time = 0;
  friend bool operator==(const KeyInput&, const KeyInput&) = default;
};
// First and Last put the focus on the bar's first or last button, Away takes it off the bar;
// In and Out tell whether the window is the active one.
enum class FocusInput { First, Last, Away, In, Out };

using WindowMessage =
    std::variant<BandSize, BandPlace, BufferRelease, PointerInput, KeyInput, FocusInput>;

std::optional<WindowMessage> parseWindowMessage(std::string_view datagram);
std::string encodeWindowMessage(const WindowMessage& message);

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

inline constexpr std::uint32_t kUnzoomedPercent = 100;
inline constexpr std::uint32_t kMaxZoomPercent = 10000;
// The page's zoom level in per cent, shown while it is not 100.
std::optional<std::uint32_t> parseZoomMessage(std::string_view datagram);
// Clamped to 1 .. kMaxZoomPercent, so that it always parses.
std::string encodeZoomMessage(std::uint32_t percent);

// A canonical signed decimal within [min, max].
std::optional<std::int64_t> parseSignedDecimal(std::string_view text, std::int64_t min,
                                               std::int64_t max);

// A canonical decimal (digits only, no sign, no leading zero) within [min, max].
std::optional<std::uint64_t> parseDecimal(std::string_view text, std::uint64_t min,
                                          std::uint64_t max);

}  // namespace tallowmere
