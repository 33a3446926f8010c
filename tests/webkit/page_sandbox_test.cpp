#include "engine_loader/page_sandbox.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tallowmere {
namespace {

// The engine's proxy socket is "<runtime folder>/webkitgtk/bus-proxy-XXXXXX" (27 bytes after
// the folder), and a socket path has 107 bytes of room.
TEST(BusProxySocketProblem, OnlyARuntimeFolderTooDeepForTheProxySocketIsRefused) {
  EXPECT_FALSE(busProxySocketProblem("/run/user/1000"));
  EXPECT_FALSE(busProxySocketProblem(std::string(80, 'r')));
  const auto problem = busProxySocketProblem(std::string(81, 'r'));
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find("XDG_RUNTIME_DIR"), std::string::npos) << *problem;
  EXPECT_NE(problem->find("108 bytes, at most 107"), std::string::npos) << *problem;
}

}  // namespace
}  // namespace tallowmere
