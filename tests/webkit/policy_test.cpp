/*
 * Checks the rules for what a page may load, save or hand to the desktop, and the page shown when
 * a load fails. decideNavigation and decideResponse judge a single request from its facts and the
 * user's gesture, while UserNavigations carries that gesture from a click through redirects to a
 * download. The failure tests cover the way from an engine error to a LoadFailure, its wording and
 * its offer, and the HTML that failurePage builds.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <string>

#include "engine/health/failure_pages.hpp"
#include "engine/health/failure_text.hpp"
#include "engine/page_rules/navigation_policy.hpp"

namespace tallowmere {
namespace {

struct NavigationCase {
  // Becomes the last part of the test's name, so it must be unique in its suite and use only
  // letters, digits and underscores.
  const char* name;
  const char* uri;
  UserGesture gesture;
  DesktopHandler desktop;
  NavigationVerdict expected;
};

class NavigationPolicyTest : public ::testing::TestWithParam<NavigationCase> {};

// A web address loads with or without a gesture. A mailto link leaves for the desktop only with
// both a click and a handler; take either away and it is refused. A handler and a click are not
// enough for every scheme: a tallowmere-test link with both is still refused.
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

// The about pages are matched whole and in any case: ABOUT:Blank#top loads because a fragment may
// follow, while about:blankety only begins like about:blank and is refused.
INSTANTIATE_TEST_SUITE_P(
    Policy, NavigationPolicyTest,
    ::testing::Values(
        NavigationCase{"Https", "https://example.org/a", No, Unhandled, Load},
        NavigationCase{"HttpClicked", "http://example.org/", Yes, Handled, Load},
        NavigationCase{"UpperCaseScheme", "HTTPS://example.org/", No, Unhandled, Load},
        NavigationCase{"AboutBlank", "about:blank", No, Unhandled, Load},
        NavigationCase{"AboutBlankAnyCase", "ABOUT:Blank#top", No, Unhandled, Load},
        NavigationCase{"FramesInlineDocument", "about:srcdoc", No, Unhandled, Load},
        NavigationCase{"AboutOtherPage", "about:gpu", Yes, Handled, Refuse},
        NavigationCase{"AboutBlankLookalike", "about:blankety", No, Unhandled, Refuse},
        NavigationCase{"AboutNothing", "about:", No, Unhandled, Refuse},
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

struct ResponseCase {
  const char* name;
  Displayable displayable;
  const char* disposition;
  UserGesture gesture;
  ResponseVerdict expected;
};

class ResponsePolicyTest : public ::testing::TestWithParam<ResponseCase> {};

// Only the type before the first semicolon of the disposition counts, without its surrounding
// spaces and in any case. So an inline response with the file name attachment is shown, while "
// Attachment " is treated as a file. A file, or content that can't be displayed, is saved on the
// user's gesture and refused without it.
TEST_P(ResponsePolicyTest, FilesToDownloadAreSavedOnlyOnTheUsersClick) {
  const ResponseCase& c = GetParam();
  EXPECT_EQ(decideResponse(c.displayable, c.disposition, c.gesture), c.expected);
}

constexpr auto Shown = Displayable::Yes;
constexpr auto NotShown = Displayable::No;
constexpr auto Show = ResponseVerdict::Show;
constexpr auto Download = ResponseVerdict::Download;
constexpr auto RefuseFile = ResponseVerdict::Refuse;

INSTANTIATE_TEST_SUITE_P(
    Policy, ResponsePolicyTest,
    ::testing::Values(
        ResponseCase{"Page", Shown, "", No, Show},
        ResponseCase{"Inline", Shown, "inline; filename=page.html", No, Show},
        ResponseCase{"AttachmentWordInName", Shown, "inline; filename=attachment", No, Show},
        ResponseCase{"UnshownClicked", NotShown, "", Yes, Download},
        ResponseCase{"UnshownFromScript", NotShown, "", No, RefuseFile},
        ResponseCase{"AttachmentClicked", Shown, "attachment; filename=a.txt", Yes, Download},
        ResponseCase{"AttachmentFromScript", Shown, "attachment; filename=a.txt", No, RefuseFile},
        ResponseCase{"AttachmentAnyCaseAndSpaces", Shown, " Attachment ", No, RefuseFile}),
    [](const auto& info) { return info.param.name; });

// The gesture moves from file to moved only through redirected(), which names both ends;
// navigated() with Redirect gets just the new address and can't tell whose redirect it is.
TEST(UserNavigations, AGestureFollowsItsOwnRedirectsAndIsSpentByOneDownload) {
  // Both orders: the engine may decide on the redirect before or after its request tells
  // where it came from.
  for (const bool decidedFirst : {true, false}) {
    UserNavigations navigations;
    navigations.navigated("https://a.test/file", Yes, NavigationKind::New);
    if (decidedFirst) navigations.navigated("https://a.test/moved", No, NavigationKind::Redirect);
    navigations.redirected("https://a.test/file", "https://a.test/moved");
    if (!decidedFirst) navigations.navigated("https://a.test/moved", No, NavigationKind::Redirect);
    EXPECT_EQ(navigations.gestureFor("https://a.test/file"), Yes);
    EXPECT_EQ(navigations.gestureFor("https://a.test/moved"), Yes);
    // Asking with gestureFor() leaves the gesture in place, while takeForDownload() uses it up:
    // the second take for the same address gets No.
    EXPECT_EQ(navigations.takeForDownload("https://a.test/moved"), Yes);
    EXPECT_EQ(navigations.takeForDownload("https://a.test/moved"), No);
    EXPECT_EQ(navigations.gestureFor("https://a.test/unknown"), No);
  }
}

// Were a redirect credited to the latest click, the frame's attachment would count as wanted by
// the user. redirected() names the frame as its origin, and the frame had no gesture to pass on.
TEST(UserNavigations, ARedirectElsewhereDuringAClickedNavigationGetsNoGesture) {
  UserNavigations navigations;
  // A hidden frame loads before the click; its server redirects while the clicked page loads.
  navigations.navigated("https://a.test/frame", No, NavigationKind::New);
  navigations.navigated("https://a.test/clicked", Yes, NavigationKind::New);
  navigations.navigated("https://a.test/attachment", No, NavigationKind::Redirect);
  navigations.redirected("https://a.test/frame", "https://a.test/attachment");
  EXPECT_EQ(navigations.gestureFor("https://a.test/attachment"), No);
  EXPECT_EQ(navigations.takeForDownload("https://a.test/attachment"), No);
  // A redirect whose origin the window never saw gets none either.
  navigations.navigated("https://a.test/elsewhere", No, NavigationKind::Redirect);
  EXPECT_EQ(navigations.gestureFor("https://a.test/elsewhere"), No);
}

// A new navigation overwrites what an earlier one to the same address left behind, so the redirect
// that follows has only No to pass on.
TEST(UserNavigations, AScriptsNavigationAndItsRedirectsHaveNoGesture) {
  UserNavigations navigations;
  navigations.navigated("https://a.test/file", Yes, NavigationKind::New);
  // The same address again, from a timer: the earlier click counts no more.
  navigations.navigated("https://a.test/file", No, NavigationKind::New);
  navigations.redirected("https://a.test/file", "https://a.test/moved");
  EXPECT_EQ(navigations.gestureFor("https://a.test/file"), No);
  EXPECT_EQ(navigations.gestureFor("https://a.test/moved"), No);
}

TEST(UserNavigations, ALoadTheWindowStartsForAClickKeepsTheGestureOnce) {
  UserNavigations navigations;
  // The load the window starts reaches navigated() with No, so the gesture is set aside beforehand
  // under the address. The first new navigation there takes it, and the second finds none.
  navigations.grant("https://a.test/new-window");
  navigations.navigated("https://a.test/new-window", No, NavigationKind::New);
  EXPECT_EQ(navigations.gestureFor("https://a.test/new-window"), Yes);
  navigations.navigated("https://a.test/new-window", No, NavigationKind::New);
  EXPECT_EQ(navigations.gestureFor("https://a.test/new-window"), No);
}

// Host, detail and address all carry markup here. The page must hold it with the angle brackets
// escaped, so one search of the whole page for a raw script tag covers each place where a value is
// put in.
TEST(FailurePage, NamesTheHostAndNeverRunsWhatTheFailureCarries) {
  const std::string page =
      failurePage(LoadFailure::UntrustedCertificate, "evil.example<script>",
                  "bad \"cert\" <img src=x onerror=alert(1)>", FailureOffer{.reload = true},
                  "https://evil.example/\"><script>alert(1)</script>");
  EXPECT_NE(page.find("<title>This connection is not secure</title>"), std::string::npos);
  EXPECT_NE(page.find("evil.example&lt;script&gt;"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("prefers-color-scheme: dark"), std::string::npos);
}

// The font name ends up inside a quoted string in the page's style. Quotes, brackets, semicolons
// and slashes are dropped and the letters kept, which leaves Xstylescript in the third case. A
// size of 1000 is not taken, and with no size set there is none to take: both give 11.0pt. Without
// a name the quoted part is left out.
TEST(FailurePage, TakesTheDesktopsFontWithoutLettingItOutOfItsPlace) {
  const struct {
    FailurePageLook look;
    const char* font;
  } cases[] = {
      {{.iconUri = {}, .fontFamily = "Cantarell", .fontPoints = 11},
       "font:11.0pt/1.4 \"Cantarell\",system-ui,sans-serif;"},
      {{.iconUri = {}, .fontFamily = "DejaVu Sans", .fontPoints = 9.5},
       "font:9.5pt/1.4 \"DejaVu Sans\",system-ui,sans-serif;"},
      // Nothing of a setting can close the rule or the style.
      {{.iconUri = {}, .fontFamily = "X\";}</style><script>", .fontPoints = 1000},
       "font:11.0pt/1.4 \"Xstylescript\",system-ui,sans-serif;"},
      {{}, "font:11.0pt/1.4 system-ui,sans-serif;"},
  };
  for (const auto& c : cases) {
    const std::string page = failurePage(LoadFailure::Other, "a.test", {}, {}, "x", c.look);
    EXPECT_NE(page.find(c.font), std::string::npos) << page;
    EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
  }
}

// Going back is offered only when there is a page before, and a reload for each failure listed
// except the certificate one. With neither possible, as for a certificate on the first page, the
// offer is empty.
TEST(FailurePage, OffersWhatCanHelp) {
  constexpr FailureOffer Reload{.reload = true};
  constexpr FailureOffer ReloadOrBack{.reload = true, .goBack = true};
  constexpr FailureOffer GoBack{.goBack = true};
  constexpr FailureOffer Nothing{};
  const struct {
    LoadFailure failure;
    bool hasPageBefore;
    FailureOffer expected;
  } cases[] = {
      {LoadFailure::Unreachable, false, Reload},
      {LoadFailure::Unreachable, true, ReloadOrBack},
      {LoadFailure::UnknownHost, true, ReloadOrBack},
      {LoadFailure::UnknownHost, false, Reload},
      {LoadFailure::Other, false, Reload},
      {LoadFailure::PageCrashed, true, ReloadOrBack},
      // Trying again would only meet the same certificate.
      {LoadFailure::UntrustedCertificate, true, GoBack},
      {LoadFailure::UntrustedCertificate, false, Nothing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureOffer(c.failure, c.hasPageBefore), c.expected)
        << static_cast<int>(c.failure) << " " << c.hasPageBefore;
  }
}

TEST(FailurePage, ItsButtonsDoWhatTheySayAndNoPageTellsOfF5) {
  // The ampersand of the address has to be escaped inside the href; the engine reads it back as a
  // plain one when the link is followed.
  const std::string reload = "<a class=\"button\" href=\"https://a.test/p?q=1&amp;r=2\">Reload</a>";
  const std::string back = "<button class=\"button\" onclick=\"history.back()\">Go Back</button>";
  const struct {
    FailureOffer offer;
    // The buttons in their order, or none.
    std::string buttons;
  } cases[] = {
      // A plain link to the address itself, which the engine loads in place of its entry.
      {{.reload = true}, reload},
      {{.goBack = true}, back},
      {{.reload = true, .goBack = true}, back + reload},
      {{}, ""},
  };
  for (const auto& c : cases) {
    const std::string page =
        failurePage(LoadFailure::Unreachable, "a.test", {}, c.offer, "https://a.test/p?q=1&r=2");
    if (c.buttons.empty()) {
      EXPECT_EQ(page.find("<a "), std::string::npos) << page;
      EXPECT_EQ(page.find("<button"), std::string::npos) << page;
    } else {
      // Going back stands first and the two buttons follow each other with nothing between them,
      // because the joined text is searched for as one piece.
      EXPECT_NE(page.find(c.buttons), std::string::npos) << page;
    }
    EXPECT_EQ(page.find("F5"), std::string::npos) << page;
  }
}

TEST(FailurePage, SpeaksOfNoAddressFieldAndNamesTheHostOnce) {
  const LoadFailure failures[] = {LoadFailure::UntrustedCertificate, LoadFailure::Unreachable,
                                  LoadFailure::UnknownHost,          LoadFailure::Other,
                                  LoadFailure::PageCrashed,          LoadFailure::PageOutOfMemory,
                                  LoadFailure::PageStoppedAnswering};
  for (const LoadFailure failure : failures) {
    const FailureWording wording = failureWording(failure);
    EXPECT_EQ(wording.explanation.find("address"), std::string::npos) << wording.explanation;
    const std::string page =
        failurePage(failure, "host.test", {}, FailureOffer{.reload = true}, "https://host.test/");
    // Once on the page; the href of its Reload is no text.
    std::size_t count = 0;
    // The angle brackets limit the count to host.test as the whole text of an element: the href
    // holds it too, but between slashes.
    for (std::size_t at = page.find(">host.test<"); at != std::string::npos;
         at = page.find(">host.test<", at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, 1U) << page;
    EXPECT_EQ(page.find("<title>host.test"), std::string::npos) << page;
  }
}

TEST(FailurePage, APageThatEndedIsToldOverTheViewAndSaysHow) {
  const struct {
    LoadFailure failure;
    // True for a page that crashed, ran out of memory or stopped responding, false for a load that
    // failed.
    bool ended;
    const char* title;
  } cases[] = {
      {LoadFailure::PageCrashed, true, "This page crashed"},
      {LoadFailure::PageOutOfMemory, true, "This page ran out of memory"},
      {LoadFailure::PageStoppedAnswering, true, "This page stopped responding"},
      {LoadFailure::Unreachable, false, "This site cannot be reached"},
      {LoadFailure::UntrustedCertificate, false, "This connection is not secure"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pageEnded(c.failure), c.ended) << c.title;
    EXPECT_EQ(failureWording(c.failure).title, c.title);
  }
}

// The current history entry is compared with the address of the page that ended. If they differ,
// reloading the entry would bring back a.test/a when the user was on the way to a.test/b, so the
// address is loaded instead.
TEST(EndedPageReload, RepeatsTheHistoryEntryOnlyWhenItIsThePage) {
  const struct {
    // Null when the history has no current entry.
    const char* currentEntry;
    const char* ended;
    EndedPageReload expected;
  } cases[] = {
      {"https://a.test/b", "https://a.test/b", EndedPageReload::CurrentEntry},
      // Ended before it showed: the entry is still the page before it, or there is none.
      {"https://a.test/a", "https://a.test/b", EndedPageReload::Address},
      {nullptr, "https://a.test/b", EndedPageReload::Address},
      // No address to load: the engine's reload is all there is.
      {nullptr, "", EndedPageReload::CurrentEntry},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(endedPageReload(c.currentEntry, c.ended), c.expected)
        << (c.currentEntry ? c.currentEntry : "none") << " " << c.ended;
  }
}

// The error's domain matters as well as its code: both resolver codes mean an unknown host, and
// the engine's transport error means unreachable. A refused connection reported by GIO, or no
// error at all, becomes Other.
TEST(FailurePage, AnUnknownHostIsSaidInPlainWords) {
  const struct {
    GQuark domain;
    int code;
    LoadFailure expected;
  } errors[] = {
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, LoadFailure::UnknownHost},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, LoadFailure::UnknownHost},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, LoadFailure::Unreachable},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, LoadFailure::Other},
  };
  for (const auto& e : errors) {
    // The caller owns the new error, hence the free at the end of each round.
    GError* error = g_error_new_literal(e.domain, e.code, "raw");
    EXPECT_EQ(loadFailureOf(error), e.expected) << g_quark_to_string(e.domain) << " " << e.code;
    g_error_free(error);
  }
  EXPECT_EQ(loadFailureOf(nullptr), LoadFailure::Other);

  const struct {
    const char* host;
    // Null means the page must leave out the whole site line, as it does for an empty host,
    // instead of showing an empty paragraph.
    const char* shown;
  } pages[] = {
      {"nowhere.test", "<p class=\"site\">nowhere.test</p>"},
      {"a<b.test", "<p class=\"site\">a&lt;b.test</p>"},
      {"", nullptr},
  };
  // The raw wording goes in as the detail but must not come out: for an unknown host the title
  // says it in plain words. The certificate page above does show its detail, so this depends on
  // the failure.
  const std::string raw = "Error resolving \"nowhere.test\": Temporary failure in name resolution";
  const std::string title = "This site could not be found";
  for (const auto& p : pages) {
    const std::string page = failurePage(LoadFailure::UnknownHost, p.host, raw,
                                         FailureOffer{.reload = true}, "https://x/");
    EXPECT_NE(page.find("<title>" + title + "</title>"), std::string::npos) << p.host;
    EXPECT_NE(page.find("<h1>" + title + "</h1>"), std::string::npos) << p.host;
    if (p.shown != nullptr) {
      EXPECT_NE(page.find(p.shown), std::string::npos) << p.host;
    } else {
      EXPECT_EQ(page.find("class=\"site\""), std::string::npos) << page;
    }
    EXPECT_EQ(page.find("Temporary failure"), std::string::npos) << p.host;
  }
}

}  // namespace
}  // namespace tallowmere
