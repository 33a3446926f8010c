#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace tallowmere {

enum class SendOutcome { Sent, WouldBlock, Closed };

// One datagram out, never blocking and never raising SIGPIPE. An empty one is not sent.
SendOutcome sendDatagram(int fd, std::string_view datagram);

enum class Reading { Continue, Stop };
enum class DrainEnd { NothingLeft, Stopped, PeerClosed };

// Hands every datagram waiting on fd to onDatagram, never blocking, until none is left,
// onDatagram answers Stop, or the peer has closed the channel. An empty datagram is handed
// over like any other; one longer than maxBytes is dropped whole.
DrainEnd drainDatagrams(int fd, std::size_t maxBytes,
                        const std::function<Reading(std::string_view)>& onDatagram);

}  // namespace tallowmere
