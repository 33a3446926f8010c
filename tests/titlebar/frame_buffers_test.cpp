/*
 * Checks which descriptors ReceivedBuffers takes for an offer, how many buffers it keeps, and
 * which frames it accepts for a buffer it holds. take() and check() answer with a refusal text,
 * and an empty text means acceptance. The offers are kOffer or copies with another id, so a
 * 64-byte memfd with kSeals is the acceptable baseline from which the cases depart. The last test
 * feeds memory from makeSharedPixels() to the same take().
 */
#include "titlebar/protocol/frame_buffers.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace tallowmere {
namespace {

constexpr BufferOffer kOffer{1, 8, 2, 32, 1};  // 8 by 2 pixels, 64 bytes

// MFD_ALLOW_SEALING is needed because a memfd made without it refuses later seals. The size is set
// before the seals, since F_SEAL_GROW would make the ftruncate fail.
UniqueFd memfd(std::size_t bytes, unsigned seals) {
  UniqueFd fd(::memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  EXPECT_TRUE(fd.valid());
  EXPECT_EQ(::ftruncate(fd.get(), static_cast<off_t>(bytes)), 0);
  if (seals != 0) {
    EXPECT_EQ(::fcntl(fd.get(), F_ADD_SEALS, seals), 0);
  }
  return fd;
}

// Together these fix the size for good: the memory can't be truncated under a mapping, and
// F_SEAL_SEAL closes the set of seals.
constexpr unsigned kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

struct OfferCase {
  const char* name;
  std::size_t bytes;
  unsigned seals;
  bool pipeInstead;
  std::string refusal;  // empty: taken
};

void PrintTo(const OfferCase& offerCase, std::ostream* out) {
  *out << offerCase.name;
}

class BufferOffers : public testing::TestWithParam<OfferCase> {};

TEST_P(BufferOffers, AreTakenOnlyWhenSealedAndLongEnough) {
  const OfferCase& offerCase = GetParam();
  UniqueFd fd;
  // Stays -1 in the memory cases, where otherEnd then holds no open descriptor.
  int pipeEnds[2] = {-1, -1};
  if (offerCase.pipeInstead) {
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    fd = UniqueFd(pipeEnds[0]);
  } else {
    fd = memfd(offerCase.bytes, offerCase.seals);
  }
  UniqueFd otherEnd(pipeEnds[1]);
  ReceivedBuffers buffers;
  EXPECT_EQ(buffers.take(kOffer, std::move(fd)), offerCase.refusal);
  EXPECT_EQ(buffers.count(), offerCase.refusal.empty() ? 1U : 0U);
}

// 63 bytes is one short of the 64 that 2 rows of 32 bytes need, while longer memory passes.
// Leaving out the shrink seal or F_SEAL_SEAL is refused; an extra write seal is not.
INSTANTIATE_TEST_SUITE_P(
    Table, BufferOffers,
    testing::Values(OfferCase{"Sealed", 64, kSeals, false, ""},
                    OfferCase{"LongerThanNeeded", 4096, kSeals, false, ""},
                    OfferCase{"SealedAndWriteSealed", 64, kSeals | F_SEAL_WRITE, false, ""},
                    OfferCase{"Unsealed", 64, 0, false, "an unsealed buffer"},
                    OfferCase{"MayStillShrink", 64, F_SEAL_GROW | F_SEAL_SEAL, false,
                              "an unsealed buffer"},
                    OfferCase{"MayTakeOtherSeals", 64, F_SEAL_SHRINK | F_SEAL_GROW, false,
                              "an unsealed buffer"},
                    OfferCase{"Short", 63, kSeals, false, "a buffer shorter than its picture"},
                    OfferCase{"NotMemory", 0, 0, true, "a buffer that is not sealable memory"}),
    [](const testing::TestParamInfo<OfferCase>& info) { return info.param.name; });

TEST(BufferOffers, WithoutDescriptorIsRefused) {
  ReceivedBuffers buffers;
  EXPECT_EQ(buffers.take(kOffer, UniqueFd()), "a buffer without its descriptor");
}

struct FrameCase {
  const char* name;
  FrameReady frame;
  std::string refusal;
};

void PrintTo(const FrameCase& frameCase, std::ostream* out) {
  *out << frameCase.name;
}

class Frames : public testing::TestWithParam<FrameCase> {};

TEST_P(Frames, AreCheckedAgainstTheirBuffer) {
  ReceivedBuffers buffers;
  ASSERT_EQ(buffers.take(kOffer, memfd(64, kSeals)), "");
  EXPECT_EQ(buffers.check(GetParam().frame), GetParam().refusal);
}

// Rectangles are x, y, width, height within 8 by 2. {7, 1, 1, 1} ends exactly at the corner, {1,
// 0, 8, 2} reaches 9. In the overflowing case x plus width is 4294966000, which would wrap to
// -1296 in 32 bits and seem to end before the right edge.
INSTANTIATE_TEST_SUITE_P(
    Table, Frames,
    testing::Values(FrameCase{"Whole", {1, {{0, 0, 8, 2}}}, ""},
                    FrameCase{"TwoParts", {1, {{0, 0, 1, 1}, {7, 1, 1, 1}}}, ""},
                    FrameCase{"UnknownBuffer", {2, {{0, 0, 1, 1}}}, "a frame of an unknown buffer"},
                    FrameCase{"PastTheRight", {1, {{1, 0, 8, 2}}}, "damage outside its buffer"},
                    FrameCase{"PastTheBottom", {1, {{0, 1, 8, 2}}}, "damage outside its buffer"},
                    FrameCase{"LeftOfIt", {1, {{-1, 0, 2, 2}}}, "damage outside its buffer"},
                    FrameCase{"Overflowing",
                              {1, {{2147483000, 0, 2147483000, 1}}},
                              "damage outside its buffer"}),
    [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

TEST(ReceivedBuffersHeld, SameIdReplacesAndAtMostThreeAreKept) {
  ReceivedBuffers buffers;
  // The second 1 replaces the first, 2 and 3 fill the three places, and 4 pushes out 1.
  for (std::uint32_t id : {1U, 1U, 2U, 3U, 4U}) {
    BufferOffer offer = kOffer;
    offer.id = id;
    ASSERT_EQ(buffers.take(offer, memfd(64, kSeals)), "");
  }
  EXPECT_EQ(buffers.count(), kMaxHeldBuffers);
  EXPECT_EQ(buffers.find(1), nullptr);  // the oldest went
  EXPECT_NE(buffers.find(4), nullptr);
}

TEST(SharedPixels, AreSealedSoThatTheWindowTakesThem) {
  auto shared = makeSharedPixels(64);
  ASSERT_TRUE(shared.has_value());
  shared->pixels.data()[63] = 0x5a;  // the bar keeps writing into it
  ReceivedBuffers buffers;
  // take() gets a duplicate to own, so shared still has its descriptor for the ftruncate below;
  // both refer to the same memory.
  ASSERT_EQ(buffers.take(kOffer, UniqueFd(::dup(shared->fd.get()))), "");
  EXPECT_EQ(buffers.find(1)->pixels.data()[63], 0x5a);
  EXPECT_NE(::ftruncate(shared->fd.get(), 32), 0);
}

}  // namespace
}  // namespace tallowmere
