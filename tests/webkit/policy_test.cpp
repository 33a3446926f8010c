#include <gtest/gtest.h>

#include <string>

#include "platform/webkit/failure_page.hpp"
#include "platform/webkit/navigation_policy.hpp"

namespace tallowmere {
namespace {

struct NavigationCase {
  const char* name;
  const char* uri;
  UserGesture gesture;
  DesktopHandler desktop;
  NavigationVerdict expected;
};

class NavigationPolicyTest : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(NavigationPolicyTest, OnlyWebPagesLoadAndOnlyClickedDesktopLinksLeave) {
  const NavigationCase& c = GetParam();
  EXPECT_EQ(decideNavigation(c.uri, c.gesture, c.desktop), c.expected);
}

constexpr auto Yes = UserGesture::Yes;
constexpr auto No = UserGesture::No;
constexpr auto Handled = DesktopHandler::Available;
constexpr auto Unhandled = DesktopHandler::None;
constexpr auto Load = NavigationVerdict::Load;
constexpr auto Desktop = NavigationVerdict::HandToDesktop;
constexpr auto Refuse = NavigationVerdict::Refuse;

INSTANTIATE_TEST_SUITE_P(
    Policy, NavigationPolicyTest,
    ::testing::Values(
        NavigationCase{"Https", "https://example.org/a", No, Unhandled, Load},
        NavigationCase{"HttpClicked", "http://example.org/", Yes, Handled, Load},
        NavigationCase{"UpperCaseScheme", "HTTPS://example.org/", No, Unhandled, Load},
        NavigationCase{"AboutBlank", "about:blank", No, Unhandled, Load},
        NavigationCase{"LocalFileClicked", "file:///etc/passwd", Yes, Handled, Refuse},
        NavigationCase{"Data", "data:text/html,<b>x</b>", Yes, Handled, Refuse},
        NavigationCase{"JavaScript", "javascript:alert(1)", Yes, Handled, Refuse},
        NavigationCase{"Blob", "blob:https://example.org/1", Yes, Handled, Refuse},
        NavigationCase{"MailClicked", "mailto:someone@example.org", Yes, Handled, Desktop},
        NavigationCase{"MailFromScript", "mailto:someone@example.org", No, Handled, Refuse},
        NavigationCase{"MailWithoutHandler", "mailto:someone@example.org", Yes, Unhandled, Refuse},
        NavigationCase{"UnknownSchemeClicked", "tallowmere-test:anything", Yes, Handled, Refuse},
        NavigationCase{"NoScheme", "://example.org", Yes, Handled, Refuse},
        NavigationCase{"Empty", "", No, Unhandled, Refuse}),
    [](const auto& info) { return info.param.name; });

TEST(ResponsePolicy, WhatWouldBeADownloadIsRefused) {
  EXPECT_EQ(decideResponse(true, ""), ResponseVerdict::Show);
  EXPECT_EQ(decideResponse(true, "inline; filename=page.html"), ResponseVerdict::Show);
  EXPECT_EQ(decideResponse(false, ""), ResponseVerdict::Refuse);
  EXPECT_EQ(decideResponse(true, "attachment; filename=evil.desktop"), ResponseVerdict::Refuse);
  EXPECT_EQ(decideResponse(true, " Attachment "), ResponseVerdict::Refuse);
}

TEST(FailurePage, NamesTheHostAndNeverRunsWhatTheFailureCarries) {
  const std::string page = failurePage(LoadFailure::UntrustedCertificate, "evil.example<script>",
                                       "bad \"cert\" <img src=x onerror=alert(1)>");
  EXPECT_NE(page.find("<title>This connection is not secure</title>"), std::string::npos);
  EXPECT_NE(page.find("evil.example&lt;script&gt;"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("prefers-color-scheme: dark"), std::string::npos);
}

TEST(FailurePage, APageThatEndedSaysHow) {
  const struct {
    LoadFailure failure;
    const char* title;
  } cases[] = {
      {LoadFailure::PageCrashed, "This page crashed"},
      {LoadFailure::PageOutOfMemory, "This page ran out of memory"},
      {LoadFailure::PageStoppedAnswering, "This page stopped responding"},
  };
  for (const auto& c : cases) {
    const std::string page = failurePage(c.failure, "example.org", {});
    EXPECT_NE(page.find(std::string("<title>") + c.title + "</title>"), std::string::npos)
        << c.title;
    EXPECT_NE(page.find("Reload the page (F5)"), std::string::npos) << c.title;
  }
}

}  // namespace
}  // namespace tallowmere
