#include "core/restart_budget.hpp"

#include <gtest/gtest.h>

namespace tallowmere {
namespace {

using namespace std::chrono_literals;

TEST(RestartBudget, AllowsAFewRestartsPerPeriodAndRecoversAsTheyAge) {
  RestartBudget budget(3, 10s);
  const RestartBudget::Clock::time_point start{};
  EXPECT_TRUE(budget.tryRestart(start));
  EXPECT_TRUE(budget.tryRestart(start + 1s));
  EXPECT_TRUE(budget.tryRestart(start + 2s));
  EXPECT_FALSE(budget.tryRestart(start + 3s));
  EXPECT_FALSE(budget.tryRestart(start + 9s));
  // The first restart has aged out of the period: one more is allowed, then none again.
  EXPECT_TRUE(budget.tryRestart(start + 10s));
  EXPECT_FALSE(budget.tryRestart(start + 10s));
  EXPECT_TRUE(budget.tryRestart(start + 30s));
}

}  // namespace
}  // namespace tallowmere
