#include <gtest/gtest.h>

#include "platform/async/task_scope.hpp"

namespace tallowmere {
namespace {

TEST(Placeholder, Builds) { SUCCEED(); }

}  // namespace
}  // namespace tallowmere
