/*
 * Feeds a table of variable values and GPU results to the acceleration choice and checks the
 * policy, the error text and whether the GPU was probed. An exact "on" or "off" settles the matter
 * without a probe; other values leave it to detection.
 */
#include "core/hardware_acceleration.hpp"

#include <gtest/gtest.h>

namespace tallowmere {
namespace {

// Two distinct types, so swapping the last two columns of a row doesn't compile.
enum class Probed { Yes, No };
enum class Error { Yes, No };

TEST(HardwareAcceleration, TheVariableForcesEitherWayElseTheGpuDecides) {
  const struct {
    // Null means the variable is unset. An empty string behaves the same: it is probed and gives
    // no error.
    const char* variable;
    GpuFound gpu;
    AccelerationPolicy expected;
    Probed probed;
    Error error;
  } cases[] = {
      {nullptr, GpuFound::Yes, AccelerationPolicy::EngineDefault, Probed::Yes, Error::No},
      {nullptr, GpuFound::No, AccelerationPolicy::Never, Probed::Yes, Error::No},
      {"", GpuFound::No, AccelerationPolicy::Never, Probed::Yes, Error::No},
      {"on", GpuFound::No, AccelerationPolicy::Always, Probed::No, Error::No},
      {"on", GpuFound::Yes, AccelerationPolicy::Always, Probed::No, Error::No},
      {"off", GpuFound::Yes, AccelerationPolicy::Never, Probed::No, Error::No},
      {"off", GpuFound::No, AccelerationPolicy::Never, Probed::No, Error::No},
      // Anything else is reported, and detection decides as if it were not set.
      {"ON", GpuFound::Yes, AccelerationPolicy::EngineDefault, Probed::Yes, Error::Yes},
      {"1", GpuFound::No, AccelerationPolicy::Never, Probed::Yes, Error::Yes},
      {" off", GpuFound::Yes, AccelerationPolicy::EngineDefault, Probed::Yes, Error::Yes},
      {"never", GpuFound::No, AccelerationPolicy::Never, Probed::Yes, Error::Yes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "variable " << (c.variable ? c.variable : "unset")
                                    << ", GPU " << (c.gpu == GpuFound::Yes ? "found" : "none"));
    int probes = 0;
    const AccelerationChoice choice = chooseAcceleration(c.variable, [&] {
      // Counting calls shows that a forced value skips the probe and that detection runs it
      // exactly once.
      ++probes;
      return c.gpu;
    });
    EXPECT_EQ(choice.policy, c.expected);
    EXPECT_EQ(probes, c.probed == Probed::Yes ? 1 : 0);
    if (c.error == Error::Yes) {
      EXPECT_NE(choice.error.find("TALLOWMERE_HARDWARE_ACCELERATION"), std::string::npos);
      // Safe to join because the rows that expect an error all have a non-null value.
      EXPECT_NE(choice.error.find(std::string("'") + c.variable + "'"), std::string::npos)
          << choice.error;
    } else {
      EXPECT_EQ(choice.error, "");
    }
  }
}

}  // namespace
}  // namespace tallowmere
