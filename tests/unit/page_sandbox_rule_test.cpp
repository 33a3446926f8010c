/*
 * Runs the sandbox rule over the four combinations of its two flags. Switching off wins over
 * Flatpak, so {true, true} expects WarnUnsandboxed just as {false, true} does; Flatpak decides
 * only while the switch is unset.
 */
#include "core/page_sandbox_rule.hpp"

#include <gtest/gtest.h>

namespace tallowmere {
namespace {

TEST(PageSandboxRule, FlatpakReplacesTheBubblewrapCheckAndTheEngineSwitchOverridesBoth) {
  const struct {
    bool inFlatpak;
    bool switchedOff;
    PageSandboxCheck expected;
  } cases[] = {
      {false, false, PageSandboxCheck::ProbeBubblewrap},
      {true, false, PageSandboxCheck::RelyOnFlatpak},
      {false, true, PageSandboxCheck::WarnUnsandboxed},
      {true, true, PageSandboxCheck::WarnUnsandboxed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "in Flatpak " << c.inFlatpak << ", switch set " << c.switchedOff);
    EXPECT_EQ(pageSandboxCheck(c.inFlatpak, c.switchedOff), c.expected);
  }
}

}  // namespace
}  // namespace tallowmere
