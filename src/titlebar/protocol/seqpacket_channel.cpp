#include "titlebar/protocol/seqpacket_channel.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <string>

namespace tallowmere {

SendOutcome sendDatagram(int fd, std::string_view datagram) {
  // No message of the protocol is empty; sending nothing keeps readers simple.
  if (datagram.empty()) return SendOutcome::Sent;
  for (;;) {
    const ssize_t sent = ::send(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return SendOutcome::Sent;
    if (errno == EINTR) continue;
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

bool carriesCredentials(msghdr& message) {
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS) return true;
  }
  return false;
}

// A zero-length read is either an empty datagram or the end of the stream. With SO_PASSCRED
// on, the kernel attaches SCM_CREDENTIALS to every datagram it hands over, even one queued
// before the option was set, and none to the end of the stream: that tells the two apart
// exactly, where polling for a hang-up cannot when an empty datagram precedes the close.
Received receiveDatagram(int fd, std::size_t maxBytes) {
  std::string buffer(maxBytes + 1, '\0');
  for (;;) {
    iovec data{buffer.data(), buffer.size()};
    // Room for the credentials only: descriptors a peer might pass are discarded by the kernel.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_TRUNC makes recvmsg report the datagram's whole length, so an over-long one is seen.
    const ssize_t got = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
    if (got > 0) {
      if (static_cast<std::size_t>(got) > maxBytes) return {ReceiveOutcome::Oversized, {}};
      buffer.resize(static_cast<std::size_t>(got));
      return {ReceiveOutcome::Datagram, std::move(buffer)};
    }
    if (got == 0) {
      if (carriesCredentials(message)) return {ReceiveOutcome::Datagram, {}};
      return {ReceiveOutcome::Closed, {}};
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {ReceiveOutcome::NothingYet, {}};
    return {ReceiveOutcome::Closed, {}};
  }
}

}  // namespace

DrainEnd drainDatagrams(int fd, std::size_t maxBytes,
                        const std::function<Reading(std::string_view)>& onDatagram) {
  // Set here rather than where the channel is made, so that no reader can go without it.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  for (;;) {
    const Received received = receiveDatagram(fd, maxBytes);
    switch (received.outcome) {
      case ReceiveOutcome::Datagram:
        if (onDatagram(received.datagram) == Reading::Stop) return DrainEnd::Stopped;
        continue;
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
