#include "engine/context/gpu_detection.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/unique_fd.hpp"

namespace tallowmere {
namespace {

// A stand-in render node in a folder of its own, watched for how it is opened: the kernel
// tells a node closed after writing access apart from one opened for reading only.
class StandInRenderNode : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gpu-detection-XXXXXX";
    ASSERT_NE(g_mkdtemp(pattern), nullptr);
    folder_ = pattern;
    node_ = folder_ + "/renderD128";
    ASSERT_TRUE(g_file_set_contents(node_.c_str(), "", 0, nullptr));
    watch_ = UniqueFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_TRUE(watch_.valid());
    ASSERT_GE(inotify_add_watch(watch_.get(), node_.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
  }
  void TearDown() override {
    g_remove(node_.c_str());
    g_rmdir(folder_.c_str());
  }

  // The close events the node has seen.
  std::uint32_t closes() {
    std::uint32_t seen = 0;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    ssize_t length = 0;
    while ((length = read(watch_.get(), buffer.data(), buffer.size())) > 0) {
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        seen |= event->mask;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return seen;
  }

  std::string folder_;
  std::string node_;
  UniqueFd watch_;
};

TEST_F(StandInRenderNode, IsFoundAndOpenedForReadingOnly) {
  EXPECT_EQ(detectGpuAt((folder_ + "/renderD*").c_str()), GpuFound::Yes);
  const std::uint32_t seen = closes();
  EXPECT_TRUE(seen & IN_CLOSE_NOWRITE);
  EXPECT_FALSE(seen & IN_CLOSE_WRITE) << "a render node was opened for writing";
}

TEST_F(StandInRenderNode, NoNodeIsNoGpu) {
  EXPECT_EQ(detectGpuAt((folder_ + "/card*").c_str()), GpuFound::No);
}

}  // namespace
}  // namespace tallowmere
