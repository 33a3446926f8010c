/*
 * Tests how a program tells the title bar's argument list from an ordinary command line, in two
 * stages. The table and the round trip check the form alone: marker, descriptor number, height.
 * The channel cases then put real sockets, a pipe and a file behind the number, since a list of
 * the right form still fails unless its descriptor is a Unix seqpacket socket made by the expected
 * process. The hand-off cases go through the same decision from the program's entry point, and the
 * last one forks so that a real parent and child are involved.
 */
#include "titlebar/protocol/title_bar_request.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/unique_fd.hpp"
#include "titlebar/bar/title_bar_hand_off.hpp"

namespace tallowmere {
namespace {

using Args = std::vector<std::string>;

// The name becomes the last part of the test's name, so it must be unique in the table and hold
// only letters, digits or underscores.
struct ArgsCase {
  const char* name;
  Args args;
};

class ForgedArgs : public testing::TestWithParam<ArgsCase> {};

TEST_P(ForgedArgs, AreNotTheTitleBarsForm) {
  EXPECT_EQ(parseTitleBarArgs(GetParam().args), std::nullopt);
}

// The numeric cases sit just past the accepted limits: descriptor 2 below 3, 65536 above 65535,
// height 0 below 1 and 1001 above 1000. 18446744073709551619 is 2^64 + 3, which would wrap to a
// plausible 3 in unchecked 64-bit arithmetic. Signs, leading zeros and spaces are refused, so a
// number has one spelling. The explicit length in the last case keeps the NUL as a third
// character, which a C-string parse would miss.
INSTANTIATE_TEST_SUITE_P(
    Table, ForgedArgs,
    testing::Values(
        ArgsCase{"Empty", {}}, ArgsCase{"UserArgument", {"x"}},
        ArgsCase{"WrongMarker", {"--tallowmere-titlebar", "3", "40"}},
        ArgsCase{"MarkerWithValue", {"--tallowmere-title-bar=3", "3", "40"}},
        ArgsCase{"MissingHeight", {"--tallowmere-title-bar", "3"}},
        ArgsCase{"MarkerAlone", {"--tallowmere-title-bar"}},
        ArgsCase{"ExtraArgument", {"--tallowmere-title-bar", "3", "40", "x"}},
        ArgsCase{"MarkerNotFirst", {"3", "--tallowmere-title-bar", "40"}},
        ArgsCase{"StandardStreamFd", {"--tallowmere-title-bar", "2", "40"}},
        ArgsCase{"FdTooLarge", {"--tallowmere-title-bar", "65536", "40"}},
        ArgsCase{"FdOverflowing", {"--tallowmere-title-bar", "18446744073709551619", "40"}},
        ArgsCase{"NegativeFd", {"--tallowmere-title-bar", "-3", "40"}},
        ArgsCase{"SignedFd", {"--tallowmere-title-bar", "+3", "40"}},
        ArgsCase{"LeadingZeroFd", {"--tallowmere-title-bar", "03", "40"}},
        ArgsCase{"FdTrailingText", {"--tallowmere-title-bar", "3x", "40"}},
        ArgsCase{"FdLeadingSpace", {"--tallowmere-title-bar", " 3", "40"}},
        ArgsCase{"FdEmpty", {"--tallowmere-title-bar", "", "40"}},
        ArgsCase{"ZeroHeight", {"--tallowmere-title-bar", "3", "0"}},
        ArgsCase{"HeightTooLarge", {"--tallowmere-title-bar", "3", "1001"}},
        ArgsCase{"HeightTrailingText", {"--tallowmere-title-bar", "3", "40px"}},
        ArgsCase{"HeightDecimal", {"--tallowmere-title-bar", "3", "40.0"}},
        ArgsCase{"HeightTrailingNul", {"--tallowmere-title-bar", "3", std::string("40\0", 3)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Writing a request and parsing it back must give the same request, at both ends of the two
// ranges: descriptors 3 and 65535, heights 1 and 1000.
TEST(TitleBarArgs, TheFacilitysOwnListParses) {
  for (const TitleBarRequest request :
       {TitleBarRequest{3, 40}, TitleBarRequest{65535, 1}, TitleBarRequest{17, 1000}}) {
    EXPECT_EQ(parseTitleBarArgs(titleBarArgs(request)), request);
  }
}

UniqueFd openDevNull() {
  return UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

struct Pair {
  UniqueFd ours;
  UniqueFd theirs;
};

// A helper that returns a value cannot use ASSERT, so a failed call is only recorded; the ends
// then stay -1 rather than uninitialised.
Pair makeSocketPair(int type) {
  int ends[2] = {-1, -1};
  EXPECT_EQ(::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, ends), 0);
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// The descriptor checks, with this process standing as the parent that made the pair.
TEST(Channel, OnlyAUnixSeqpacketSocketFromTheExpectedPeerPasses) {
  const pid_t self = ::getpid();
  const Pair seqpacket = makeSocketPair(SOCK_SEQPACKET);
  const Pair stream = makeSocketPair(SOCK_STREAM);
  const Pair datagram = makeSocketPair(SOCK_DGRAM);
  const UniqueFd file = openDevNull();
  const UniqueFd inet(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  int pipeEnds[2];
  // Fatal on failure, because the ends below would otherwise be wrapped uninitialised.
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  const UniqueFd pipeRead(pipeEnds[0]);
  const UniqueFd pipeWrite(pipeEnds[1]);
  // The number is copied out before the descriptor closes at the end of the lambda. It is taken
  // last, so that nothing this test opens afterwards gets the same number again.
  const int closedFd = [] {
    UniqueFd gone = openDevNull();
    return gone.get();
  }();

  EXPECT_EQ(checkChannel(seqpacket.theirs.get(), self), ChannelCheck::FromExpectedPeer);
  // The same socket with another expected pid: its kind is right, so only the process that made it
  // decides.
  EXPECT_EQ(checkChannel(seqpacket.theirs.get(), ::getppid()), ChannelCheck::FromElsewhere);
  EXPECT_EQ(checkChannel(closedFd, self), ChannelCheck::Closed);
  EXPECT_EQ(checkChannel(file.get(), self), ChannelCheck::NotASocket);
  EXPECT_EQ(checkChannel(pipeRead.get(), self), ChannelCheck::NotASocket);
  EXPECT_EQ(checkChannel(stream.theirs.get(), self), ChannelCheck::WrongKind);
  EXPECT_EQ(checkChannel(datagram.theirs.get(), self), ChannelCheck::WrongKind);
  // A socket, but of the internet family, so being a socket is not enough.
  EXPECT_EQ(checkChannel(inet.get(), self), ChannelCheck::WrongKind);

  const Args args{"--tallowmere-title-bar", std::to_string(seqpacket.theirs.get()), "40"};
  // Form and channel must both hold: the identical list is accepted for this process as the
  // expected peer and refused for its parent.
  EXPECT_EQ(recogniseTitleBarRequest(args, self), (TitleBarRequest{seqpacket.theirs.get(), 40}));
  EXPECT_EQ(recogniseTitleBarRequest(args, ::getppid()), std::nullopt);
}

// The real hand-off answers false, without touching a display, for lists whose form is right
// but whose descriptor is not a channel from this process's parent.
TEST(HandOff, RefusesForgedChannels) {
  const Pair fromThisProcess = makeSocketPair(SOCK_SEQPACKET);
  const Pair stream = makeSocketPair(SOCK_STREAM);
  const UniqueFd file = openDevNull();
  const int closedFd = [] {
    UniqueFd gone = openDevNull();
    return gone.get();
  }();
  // The first descriptor is a proper seqpacket socket and fails only because this process, not its
  // parent, made it.
  for (const int fd : {fromThisProcess.theirs.get(), stream.theirs.get(), file.get(), closedFd}) {
    EXPECT_FALSE(offerTitleBarHandOff({"--tallowmere-title-bar", std::to_string(fd), "40"}))
        << "descriptor " << fd;
  }
  EXPECT_FALSE(offerTitleBarHandOff({}));
  EXPECT_FALSE(offerTitleBarHandOff({"x"}));
}

// In a child, a pair its parent made is recognised with the child's own parent pid, and one the
// child made itself is not.
TEST(HandOff, AChildRecognisesOnlyItsParentsChannel) {
  // Made before the fork, so the child inherits both ends with the parent as their maker;
  // close-on-exec does not act on a fork.
  const Pair fromParent = makeSocketPair(SOCK_SEQPACKET);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // An expectation failing in the child would not reach the parent's results, so the child answers
  // through its exit status, and leaves by _exit to skip the test program's own clean-up.
  if (child == 0) {
    const auto own = makeSocketPair(SOCK_SEQPACKET);
    const auto parentsRequest = recogniseTitleBarRequest(
        {"--tallowmere-title-bar", std::to_string(fromParent.theirs.get()), "40"}, ::getppid());
    const auto ownRequest = recogniseTitleBarRequest(
        {"--tallowmere-title-bar", std::to_string(own.theirs.get()), "40"}, ::getppid());
    ::_exit(parentsRequest && !ownRequest ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status means something only after a normal exit; a child killed by a signal fails
  // here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tallowmere
