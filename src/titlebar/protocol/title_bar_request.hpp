#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallowmere {

// The argument list by which a web-view window asks an instance of this executable for its
// title bar: the marker, the inherited channel's descriptor and the bar's height in pixels.
inline constexpr std::string_view kTitleBarMarker = "--tallowmere-title-bar";
inline constexpr int kMinChannelFd = 3;  // never one of the standard streams
inline constexpr int kMaxChannelFd = 65535;
inline constexpr int kMinTitleBarHeight = 1;
inline constexpr int kMaxTitleBarHeight = 1000;

struct TitleBarRequest {
  int channelFd = -1;
  int height = 0;
  friend bool operator==(const TitleBarRequest&, const TitleBarRequest&) = default;
};

std::vector<std::string> titleBarArgs(const TitleBarRequest& request);

// The list's form alone: exactly the marker and two well-formed numbers in range.
std::optional<TitleBarRequest> parseTitleBarArgs(const std::vector<std::string>& args);

enum class ChannelCheck { FromExpectedPeer, Closed, NotASocket, WrongKind, FromElsewhere };

// Whether the descriptor is a Unix datagram-sequence socket created by the expected process.
ChannelCheck checkChannel(int fd, pid_t expectedPeer);

// Everything short of running the bar: the list's form and the channel's origin. The hand-off
// passes its parent's pid as the expected peer.
std::optional<TitleBarRequest> recogniseTitleBarRequest(const std::vector<std::string>& args,
                                                        pid_t expectedPeer);

}  // namespace tallowmere
