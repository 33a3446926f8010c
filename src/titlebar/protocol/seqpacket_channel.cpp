#include "titlebar/protocol/seqpacket_channel.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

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

SendOutcome sendDatagram(int fd, std::string_view datagram, int descriptor) {
  if (datagram.empty()) return SendOutcome::Sent;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  iovec data{const_cast<char*>(datagram.data()), datagram.size()};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
  for (;;) {
    const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return SendOutcome::Sent;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return SendOutcome::WouldBlock;
    return SendOutcome::Closed;
  }
}

namespace {

enum class ReceiveOutcome { Datagram, NothingYet, Closed };

struct Received {
  ReceiveOutcome outcome = ReceiveOutcome::NothingYet;
  std::string datagram;  // only for ReceiveOutcome::Datagram
  UniqueFd descriptor;
  DatagramFault fault = DatagramFault::Clean;
};

// Takes every descriptor the message brought, so that none is left open by accident.
std::vector<UniqueFd> takeDescriptors(msghdr& message) {
  std::vector<UniqueFd> taken;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
      taken.emplace_back(fd);
    }
  }
  return taken;
}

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
    // Room for the credentials and two descriptors: one more than any message may carry, so
    // that a second one is seen; beyond that the kernel cuts the control data and closes them.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(2 * sizeof(int))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_TRUNC makes recvmsg report the datagram's whole length, so an over-long one is seen.
    const ssize_t got = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
    if (got >= 0) {
      std::vector<UniqueFd> descriptors = takeDescriptors(message);
      if (got == 0 && !carriesCredentials(message)) return {ReceiveOutcome::Closed, {}, {}, {}};
      Received received{ReceiveOutcome::Datagram, {}, {}, DatagramFault::Clean};
      if ((message.msg_flags & MSG_CTRUNC) != 0) {
        received.fault = DatagramFault::ControlCut;
      } else if (descriptors.size() > 1) {
        received.fault = DatagramFault::SeveralDescriptors;
      } else if (static_cast<std::size_t>(got) > maxBytes) {
        received.fault = DatagramFault::TooLong;
      } else {
        buffer.resize(static_cast<std::size_t>(got));
        received.datagram = std::move(buffer);
        if (!descriptors.empty()) received.descriptor = std::move(descriptors.front());
      }
      return received;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {ReceiveOutcome::NothingYet, {}, {}, {}};
    return {ReceiveOutcome::Closed, {}, {}, {}};
  }
}

}  // namespace

DrainEnd drainDatagramsWithDescriptors(
    int fd, std::size_t maxBytes, const std::function<Reading(ReceivedDatagram&)>& onDatagram) {
  // Set here rather than where the channel is made, so that no reader can go without it.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  for (;;) {
    Received received = receiveDatagram(fd, maxBytes);
    switch (received.outcome) {
      case ReceiveOutcome::Datagram: {
        ReceivedDatagram datagram{received.datagram, std::move(received.descriptor),
                                  received.fault};
        if (onDatagram(datagram) == Reading::Stop) return DrainEnd::Stopped;
        continue;
      }
      case ReceiveOutcome::NothingYet:
        return DrainEnd::NothingLeft;
      case ReceiveOutcome::Closed:
        return DrainEnd::PeerClosed;
    }
  }
}

DrainEnd drainDatagrams(int fd, std::size_t maxBytes,
                        const std::function<Reading(std::string_view)>& onDatagram) {
  return drainDatagramsWithDescriptors(fd, maxBytes, [&](ReceivedDatagram& datagram) {
    // Whatever descriptor came along is closed as the datagram goes.
    if (datagram.fault != DatagramFault::Clean) return Reading::Continue;
    return onDatagram(datagram.text);
  });
}

}  // namespace tallowmere
