/*
 * Turns a title-bar request into an argument list and back, and vets the socket descriptor that
 * such a list names. Recognition parses first and inspects the channel only when the list is well
 * formed, so a malformed list costs no system call. The descriptor is only examined, and closing
 * it is left to the caller.
 */
#include "titlebar/protocol/title_bar_request.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "titlebar/protocol/title_bar_protocol.hpp"

namespace tallowmere {

std::vector<std::string> titleBarArgs(const TitleBarRequest& request) {
  return {std::string(kTitleBarMarker), std::to_string(request.channelFd),
          std::to_string(request.height)};
}

std::optional<TitleBarRequest> parseTitleBarArgs(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[0] != kTitleBarMarker) return std::nullopt;
  // Both ranges fit in an int, so the casts below lose nothing; "2" is refused here as a standard
  // stream, while "3" passes.
  const auto fd = parseDecimal(args[1], kMinChannelFd, kMaxChannelFd);
  const auto height = parseDecimal(args[2], kMinTitleBarHeight, kMaxTitleBarHeight);
  if (!fd || !height) return std::nullopt;
  return TitleBarRequest{static_cast<int>(*fd), static_cast<int>(*height)};
}

ChannelCheck checkChannel(int fd, pid_t expectedPeer) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return ChannelCheck::Closed;
  if (!S_ISSOCK(info.st_mode)) return ChannelCheck::NotASocket;

  int domain = 0;
  int type = 0;
  socklen_t size = sizeof domain;
  if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0 || domain != AF_UNIX) {
    return ChannelCheck::WrongKind;
  }
  // getsockopt overwrites size with the length it returned, so it is set again before each call.
  size = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_SEQPACKET) {
    return ChannelCheck::WrongKind;
  }

  // A socketpair's peer credentials are those of the process that made it.
  struct ucred peer {};
  size = sizeof peer;
  // A pid of zero or less is refused by itself, so an expectedPeer of 0 can't match.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer ||
      peer.pid <= 0 || peer.pid != expectedPeer) {
    return ChannelCheck::FromElsewhere;
  }
  return ChannelCheck::FromExpectedPeer;
}

std::optional<TitleBarRequest> recogniseTitleBarRequest(const std::vector<std::string>& args,
                                                        pid_t expectedPeer) {
  auto request = parseTitleBarArgs(args);
  if (!request ||
      checkChannel(request->channelFd, expectedPeer) != ChannelCheck::FromExpectedPeer) {
    return std::nullopt;
  }
  return request;
}

}  // namespace tallowmere
