/*
 * Sends and receives whole datagrams without blocking, folding errno into a few outcomes. The
 * drain loop fetches one datagram at a time and hands it to the callback, until the callback stops
 * it, the queue is empty or the channel has ended or failed.
 */
#include "titlebar/seqpacket_channel.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <string>

namespace tallowmere {

SendOutcome sendDatagram(int fd, std::string_view datagram) {
  for (;;) {
    const ssize_t sent = ::send(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return SendOutcome::Sent;
    if (errno == EINTR) continue;
    // These conditions can pass, so they are kept apart from Closed; the datagram was not queued.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return SendOutcome::WouldBlock;
    return SendOutcome::Closed;
  }
}

namespace {

enum class ReceiveOutcome { Datagram, Oversized, NothingYet, Closed };

struct Received {
  ReceiveOutcome outcome = ReceiveOutcome::NothingYet;
  std::string datagram;  // only for ReceiveOutcome::Datagram
};

Received receiveDatagram(int fd, std::size_t maxBytes) {
  std::string buffer(maxBytes + 1, '\0');
  for (;;) {
    // MSG_TRUNC makes recv report the datagram's whole length, so an over-long one is seen.
    const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (got > 0) {
      if (static_cast<std::size_t>(got) > maxBytes) return {ReceiveOutcome::Oversized, {}};
      // Here got is at most maxBytes, so this only shrinks the buffer: with a limit of 4096, a
      // 12-byte datagram cuts 4097 bytes to 12.
      buffer.resize(static_cast<std::size_t>(got));
      return {ReceiveOutcome::Datagram, std::move(buffer)};
    }
    if (got == 0) return {ReceiveOutcome::Closed, {}};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {ReceiveOutcome::NothingYet, {}};
    return {ReceiveOutcome::Closed, {}};
  }
}

}  // namespace

DrainEnd drainDatagrams(int fd, std::size_t maxBytes,
                        const std::function<Reading(std::string_view)>& onDatagram) {
  for (;;) {
    const Received received = receiveDatagram(fd, maxBytes);
    switch (received.outcome) {
      case ReceiveOutcome::Datagram:
        if (onDatagram(received.datagram) == Reading::Stop) return DrainEnd::Stopped;
        continue;
      // The receive has already taken the over-long datagram off the queue, so the loop moves on
      // to the next one.
      case ReceiveOutcome::Oversized:
        continue;
      case ReceiveOutcome::NothingYet:
        return DrainEnd::NothingLeft;
      case ReceiveOutcome::Closed:
        return DrainEnd::PeerClosed;
    }
  }
}

}  // namespace tallowmere
