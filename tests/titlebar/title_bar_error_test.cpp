/*
 * Checks that an unhandled error's message joins its text with a stack trace, taken where a
 * TitleBarError was raised and at the reporting place for other errors.
 */
#include "titlebar/protocol/title_bar_error.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace tallowmere {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Kept out of line so that it has a stack frame of its own, whose name the first test looks for.
[[gnu::noinline]] void raiseTitleBarErrorDeepInside() {
  throw TitleBarError("the bar broke");
}

// The returned pointer keeps the exception alive after the handler ends; it is null if raise
// returns normally.
std::exception_ptr caught(void (*raise)()) {
  try {
    raise();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TEST(UnhandledErrorMessage, CarriesTheTraceOfWhereTheBarsErrorWasRaised) {
  const std::string message = unhandledErrorMessage(caught(&raiseTitleBarErrorDeepInside));
  EXPECT_THAT(message, StartsWith("WebViewTitleBar: unhandled expections: the bar broke, "));
  EXPECT_THAT(message, HasSubstr("raiseTitleBarErrorDeepInside"));
}

TEST(UnhandledErrorMessage, OtherErrorsGetTheTraceOfTheReportingPlace) {
  const auto error = std::make_exception_ptr(std::runtime_error("plain failure"));
  const std::string message = unhandledErrorMessage(error);
  EXPECT_THAT(message, StartsWith("WebViewTitleBar: unhandled expections: plain failure, "));
  EXPECT_THAT(message,
              HasSubstr("UnhandledErrorMessage_OtherErrorsGetTheTraceOfTheReportingPlace"));
  EXPECT_NE(message.back(), '\n');
}

}  // namespace
}  // namespace tallowmere
