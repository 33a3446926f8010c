/*
 * Runs the datagram channel over real socket pairs and checks what arrives, in what order, and how
 * a drain ends. The text tests queue datagrams on the writer, in some cases close it, and then
 * call drain(), which collects whatever the plain reader delivers. The descriptor tests attach
 * memfds and, where leaks matter, compare openDescriptors() before and after, so that a descriptor
 * left open shows up as a difference.
 */
#include "titlebar/protocol/seqpacket_channel.hpp"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>

#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "core/unique_fd.hpp"

namespace tallowmere {

// Sits in tallowmere itself, not in the unnamed namespace below: GoogleTest finds it by
// argument-dependent lookup, which does not follow the implicit using-directive of an unnamed
// namespace.
void PrintTo(DrainEnd end, std::ostream* out) {
  // Indexed by the enumerator's value, so the names must stay in the order of those values.
  constexpr const char* kNames[] = {"NothingLeft", "Stopped", "PeerClosed"};
  *out << kNames[static_cast<int>(end)];
}

namespace {

constexpr std::size_t kMaxBytes = 16;

struct Channel {
  UniqueFd writer;
  UniqueFd reader;
};

// SOCK_SEQPACKET keeps the bounds of each datagram and also reports the peer's close. On failure
// the test is marked failed and both ends come back empty, because a fatal assertion can't be used
// in a function that returns a value.
Channel makeChannel() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    ADD_FAILURE() << "socketpair failed";
    return {};
  }
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

struct Drained {
  std::vector<std::string> datagrams;
  DrainEnd end;
};

// Copies each datagram into a string of its own and always asks for more, so the drain goes on
// until the queue is empty or the peer has gone.
Drained drain(int fd) {
  Drained drained;
  drained.end = drainDatagrams(fd, kMaxBytes, [&](std::string_view datagram) {
    drained.datagrams.emplace_back(datagram);
    return Reading::Continue;
  });
  return drained;
}

struct ChannelCase {
  const char* name;
  std::vector<std::string> sent;  // raw, so that empty datagrams go out too
  bool peerCloses;
  std::vector<std::string> delivered;
  DrainEnd end;
};

void PrintTo(const ChannelCase& channelCase, std::ostream* out) {
  *out << channelCase.name;
}

// The bool: whether the reader drained once before anything was sent, so that datagrams are
// queued both before and after the reader has set its socket options.
class ChannelDrain : public testing::TestWithParam<std::tuple<ChannelCase, bool>> {};

// A receive of zero bytes can mean an empty datagram or a closed peer on this kind of socket. The
// cases hold both, alone and one right after the other.
TEST_P(ChannelDrain, DeliversEveryDatagramAndTellsEmptyOnesFromTheEnd) {
  const auto& [channelCase, drainedBefore] = GetParam();
  Channel channel = makeChannel();
  if (drainedBefore) {
    const Drained early = drain(channel.reader.get());
    ASSERT_EQ(early.end, DrainEnd::NothingLeft);
    ASSERT_TRUE(early.datagrams.empty());
  }
  // Sent with the raw call because sendDatagram() puts nothing on the wire for an empty text.
  for (const std::string& datagram : channelCase.sent) {
    ASSERT_EQ(::send(channel.writer.get(), datagram.data(), datagram.size(), 0),
              static_cast<ssize_t>(datagram.size()));
  }
  // Closing before the drain leaves the queued datagrams readable, so they must all be delivered
  // before PeerClosed is reported.
  if (channelCase.peerCloses) channel.writer.reset();

  const Drained drained = drain(channel.reader.get());
  EXPECT_EQ(drained.datagrams, channelCase.delivered);
  EXPECT_EQ(drained.end, channelCase.end);
}

// One byte over the limit and exactly at it: 17 bytes are dropped whole, 16 are delivered.
const std::string kOversized(kMaxBytes + 1, 'x');
const std::string kLongest(kMaxBytes, 'y');

// Each of the six cases runs with and without the early drain, which makes twelve tests.
INSTANTIATE_TEST_SUITE_P(
    Table, ChannelDrain,
    testing::Combine(
        testing::Values(
            ChannelCase{"EmptyThenBack", {"", "back"}, false, {"", "back"}, DrainEnd::NothingLeft},
            ChannelCase{"OnlyEmpty", {"", ""}, false, {"", ""}, DrainEnd::NothingLeft},
            ChannelCase{"MessagesThenClose",
                        {"plug 7", "", "back"},
                        true,
                        {"plug 7", "", "back"},
                        DrainEnd::PeerClosed},
            ChannelCase{
                "EmptyRightBeforeClose", {"back", ""}, true, {"back", ""}, DrainEnd::PeerClosed},
            ChannelCase{"CloseWithNothingQueued", {}, true, {}, DrainEnd::PeerClosed},
            ChannelCase{"OversizedDroppedWhole",
                        {kOversized, kLongest, "back"},
                        false,
                        {kLongest, "back"},
                        DrainEnd::NothingLeft}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<ChannelCase, bool>>& info) {
      // The suffix keeps the two runs of a case apart, since test names within a suite must be
      // unique.
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_DrainedBefore" : "");
    });

TEST(ChannelSend, SendsNothingForAnEmptyDatagram) {
  Channel channel = makeChannel();
  EXPECT_EQ(sendDatagram(channel.writer.get(), ""), SendOutcome::Sent);
  EXPECT_EQ(sendDatagram(channel.writer.get(), "back"), SendOutcome::Sent);
  channel.writer.reset();

  const Drained drained = drain(channel.reader.get());
  EXPECT_EQ(drained.datagrams, std::vector<std::string>{"back"});
  EXPECT_EQ(drained.end, DrainEnd::PeerClosed);
}

// Sends text with the given number of descriptors (fresh memfds) attached.
void sendWithDescriptors(int fd, const std::string& text, int count) {
  // Owns the sender's descriptors. sendmsg gives the message its own references, so these can
  // close on return and leave only the ones in flight.
  std::vector<UniqueFd> passed;
  std::vector<int> raw;
  for (int i = 0; i < count; ++i) {
    passed.emplace_back(::memfd_create("passed", MFD_CLOEXEC));
    raw.push_back(passed.back().get());
  }
  // Room for eight descriptors, so count must not exceed 8; the largest case here passes 6.
  std::vector<char> control(CMSG_SPACE(sizeof(int) * 8), 0);
  iovec data{const_cast<char*>(text.data()), text.size()};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  if (count > 0) {
    message.msg_control = control.data();
    message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    // The header's length leaves out the trailing padding that msg_controllen above includes. For
    // one descriptor on a 64-bit system that is 20 bytes against 24.
    header->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(header), raw.data(), sizeof(int) * count);
  }
  ASSERT_EQ(::sendmsg(fd, &message, 0), static_cast<ssize_t>(text.size()));
}

// The count also takes in the two dot entries and the descriptor opendir itself uses. That surplus
// is the same in every call, so only the difference between two counts means anything.
int openDescriptors() {
  int count = 0;
  DIR* folder = ::opendir("/proc/self/fd");
  while (::readdir(folder) != nullptr) ++count;
  ::closedir(folder);
  return count;
}

struct DescriptorCase {
  const char* name;
  std::string text;
  int descriptors;
  DatagramFault fault;
  bool keepsDescriptor;
};

void PrintTo(const DescriptorCase& descriptorCase, std::ostream* out) {
  *out << descriptorCase.name;
}

class ChannelDescriptors : public testing::TestWithParam<DescriptorCase> {};

TEST_P(ChannelDescriptors, AreHandedOverOnlyOneAtATimeAndNeverLeaked) {
  const DescriptorCase& descriptorCase = GetParam();
  Channel channel = makeChannel();
  // Taken once the channel is open, so that its two ends are part of both counts.
  const int before = openDescriptors();
  sendWithDescriptors(channel.writer.get(), descriptorCase.text, descriptorCase.descriptors);
  sendWithDescriptors(channel.writer.get(), "back", 0);
  std::vector<std::string> texts;
  std::vector<DatagramFault> faults;
  const DrainEnd end =
      drainDatagramsWithDescriptors(channel.reader.get(), kMaxBytes, [&](ReceivedDatagram& got) {
        texts.emplace_back(got.text);
        faults.push_back(got.fault);
        // The text has already been added, so a size of 1 means the first datagram; the plain
        // "back" that follows must never come with a descriptor.
        EXPECT_EQ(got.descriptor.valid(), texts.size() == 1 && descriptorCase.keepsDescriptor);
        return Reading::Continue;
      });
  EXPECT_EQ(end, DrainEnd::NothingLeft);
  ASSERT_EQ(faults.size(), 2U);
  EXPECT_EQ(faults[0], descriptorCase.fault);
  EXPECT_EQ(texts[0], descriptorCase.fault == DatagramFault::Clean ? descriptorCase.text : "");
  EXPECT_EQ(texts[1], "back");  // the next datagram still comes
  EXPECT_EQ(openDescriptors(), before);
}

// Two descriptors and six are both refused, but with different faults. An over-long text is
// reported as TooLong whether or not a descriptor came with it.
INSTANTIATE_TEST_SUITE_P(
    Table, ChannelDescriptors,
    testing::Values(
        DescriptorCase{"TextAlone", "frame 1", 0, DatagramFault::Clean, false},
        DescriptorCase{"OneDescriptor", "buffer", 1, DatagramFault::Clean, true},
        DescriptorCase{"TwoDescriptors", "buffer", 2, DatagramFault::SeveralDescriptors, false},
        DescriptorCase{"ManyDescriptors", "buffer", 6, DatagramFault::ControlCut, false},
        DescriptorCase{"OverLongWithDescriptor", std::string(kMaxBytes + 1, 'x'), 1,
                       DatagramFault::TooLong, false},
        DescriptorCase{"OverLong", std::string(kMaxBytes + 1, 'x'), 0, DatagramFault::TooLong,
                       false}),
    [](const testing::TestParamInfo<DescriptorCase>& info) { return info.param.name; });

TEST(ChannelDescriptors, ThePlainReaderClosesWhateverCameAlong) {
  Channel channel = makeChannel();
  const int before = openDescriptors();
  sendWithDescriptors(channel.writer.get(), "back", 1);
  const Drained drained = drain(channel.reader.get());
  EXPECT_EQ(drained.datagrams, std::vector<std::string>{"back"});
  EXPECT_EQ(openDescriptors(), before);
}

TEST(ChannelDescriptors, SentDescriptorArrivesAsTheSameFile) {
  Channel channel = makeChannel();
  UniqueFd file(::memfd_create("sent", MFD_CLOEXEC));
  ASSERT_EQ(::write(file.get(), "abc", 3), 3);
  ASSERT_EQ(sendDatagram(channel.writer.get(), "buffer", file.get()), SendOutcome::Sent);
  UniqueFd received;
  drainDatagramsWithDescriptors(channel.reader.get(), kMaxBytes, [&](ReceivedDatagram& got) {
    // Moved out so that the descriptor outlives the callback and can be read below.
    received = std::move(got.descriptor);
    return Reading::Continue;
  });
  ASSERT_TRUE(received.valid());
  char text[3] = {};
  // The received descriptor shares its file offset with the sent one, which stands at 3 after the
  // write. A plain read would find the end of the file, so the offset is given explicitly.
  EXPECT_EQ(::pread(received.get(), text, 3, 0), 3);
  EXPECT_EQ(std::string(text, 3), "abc");
}

}  // namespace
}  // namespace tallowmere
