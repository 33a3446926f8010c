#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "core/unique_fd.hpp"

namespace tallowmere {

enum class SendOutcome { Sent, WouldBlock, Closed };

// One datagram out, never blocking and never raising SIGPIPE. An empty one is not sent.
SendOutcome sendDatagram(int fd, std::string_view datagram);

// The same with one descriptor passed along (SCM_RIGHTS); the caller keeps its own.
SendOutcome sendDatagram(int fd, std::string_view datagram, int descriptor);

enum class Reading { Continue, Stop };
enum class DrainEnd { NothingLeft, Stopped, PeerClosed };

// Hands every datagram waiting on fd to onDatagram, never blocking, until none is left,
// onDatagram answers Stop, or the peer has closed the channel. An empty datagram is handed
// over like any other; one longer than maxBytes is dropped whole.
DrainEnd drainDatagrams(int fd, std::size_t maxBytes,
                        const std::function<Reading(std::string_view)>& onDatagram);

// What was wrong with a datagram as it came, before its words are read.
enum class DatagramFault { Clean, TooLong, SeveralDescriptors, ControlCut };

// One datagram with the descriptor that came with it, if any. A faulty datagram carries no
// descriptor: whatever came with it is closed already.
struct ReceivedDatagram {
  std::string_view text;
  UniqueFd descriptor;
  DatagramFault fault = DatagramFault::Clean;
};

// As drainDatagrams, but descriptors passed along are received, and faulty datagrams are
// handed over (without text) so that the reader can refuse them aloud.
DrainEnd drainDatagramsWithDescriptors(int fd, std::size_t maxBytes,
                                       const std::function<Reading(ReceivedDatagram&)>& onDatagram);

}  // namespace tallowmere
