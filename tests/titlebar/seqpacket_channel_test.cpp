#include "titlebar/protocol/seqpacket_channel.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "core/unique_fd.hpp"

namespace tallowmere {

void PrintTo(DrainEnd end, std::ostream* out) {
  constexpr const char* kNames[] = {"NothingLeft", "Stopped", "PeerClosed"};
  *out << kNames[static_cast<int>(end)];
}

namespace {

constexpr std::size_t kMaxBytes = 16;

struct Channel {
  UniqueFd writer;
  UniqueFd reader;
};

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

TEST_P(ChannelDrain, DeliversEveryDatagramAndTellsEmptyOnesFromTheEnd) {
  const auto& [channelCase, drainedBefore] = GetParam();
  Channel channel = makeChannel();
  if (drainedBefore) {
    const Drained early = drain(channel.reader.get());
    ASSERT_EQ(early.end, DrainEnd::NothingLeft);
    ASSERT_TRUE(early.datagrams.empty());
  }
  for (const std::string& datagram : channelCase.sent) {
    ASSERT_EQ(::send(channel.writer.get(), datagram.data(), datagram.size(), 0),
              static_cast<ssize_t>(datagram.size()));
  }
  if (channelCase.peerCloses) channel.writer.reset();

  const Drained drained = drain(channel.reader.get());
  EXPECT_EQ(drained.datagrams, channelCase.delivered);
  EXPECT_EQ(drained.end, channelCase.end);
}

const std::string kOversized(kMaxBytes + 1, 'x');
const std::string kLongest(kMaxBytes, 'y');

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

}  // namespace
}  // namespace tallowmere
