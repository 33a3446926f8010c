#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallowmere {

enum class SendOutcome { Sent, WouldBlock, Closed };

// One datagram out, never blocking and never raising SIGPIPE.
SendOutcome sendDatagram(int fd, std::string_view datagram);

enum class ReceiveOutcome { Datagram, Oversized, NothingYet, Closed };

struct Received {
  ReceiveOutcome outcome = ReceiveOutcome::NothingYet;
  std::string datagram;  // only for ReceiveOutcome::Datagram
};

// One datagram in, never blocking; one longer than maxBytes is dropped whole.
Received receiveDatagram(int fd, std::size_t maxBytes);

}  // namespace tallowmere
