#include "engine/window/site_identity.hpp"

#include <gtest/gtest.h>

namespace tallowmere {
namespace {

constexpr ConnectionFacts kTrusted{.hasCertificate = true};
constexpr ConnectionFacts kBadCertificate{.hasCertificate = true, .certificateErrors = true};
constexpr ConnectionFacts kNoCertificate{};
constexpr ConnectionFacts kRefused{.certificateRefused = true};
constexpr ConnectionFacts kMixed{.hasCertificate = true, .insecureContent = true};
constexpr ConnectionFacts kBadCertificateAndMixed{
    .hasCertificate = true, .certificateErrors = true, .insecureContent = true};

TEST(SiteSecurity, FollowsTheSchemeAndTheCertificateOfTheCommittedPage) {
  const struct {
    const char* uri;
    ConnectionFacts facts;
    SiteSecurity expected;
  } cases[] = {
      {"https://a.test/", kTrusted, SiteSecurity::Secure},
      {"HTTPS://a.test/", kTrusted, SiteSecurity::Secure},
      {"https://a.test/", kBadCertificate, SiteSecurity::Untrusted},
      {"https://a.test/", kRefused, SiteSecurity::Untrusted},
      {"https://a.test/", kNoCertificate, SiteSecurity::NoClaim},
      // Content over plain HTTP in a secure page: no better than plain HTTP.
      {"https://a.test/", kMixed, SiteSecurity::NotSecure},
      {"https://a.test/", kBadCertificateAndMixed, SiteSecurity::Untrusted},
      {"http://a.test/", kNoCertificate, SiteSecurity::NotSecure},
      {"http://a.test/", kMixed, SiteSecurity::NotSecure},
      // A certificate never makes a plain address secure.
      {"http://a.test/", kTrusted, SiteSecurity::NotSecure},
      {"about:blank", kTrusted, SiteSecurity::NoClaim},
      {"data:text/html,x", kNoCertificate, SiteSecurity::NoClaim},
      {"file:///tmp/a.html", kNoCertificate, SiteSecurity::NoClaim},
      {"https-not://a.test/", kTrusted, SiteSecurity::NoClaim},
      {"", kTrusted, SiteSecurity::NoClaim},
      {"not an address", kTrusted, SiteSecurity::NoClaim},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(siteSecurity(c.uri, c.facts), c.expected) << c.uri;
  }
}

TEST(SiteIdentity, NamesTheHostAndKeepsTheWholeAddress) {
  EXPECT_EQ(
      siteIdentity("https://www.a.test:8443/p?q#f", kTrusted),
      (SiteIdentity{SiteSecurity::Secure, "www.a.test:8443", "https://www.a.test:8443/p?q#f"}));
  EXPECT_EQ(siteIdentity("about:blank", kTrusted),
            (SiteIdentity{SiteSecurity::NoClaim, "", "about:blank"}));
  EXPECT_EQ(siteIdentity(nullptr, kTrusted), SiteIdentity{});
}

TEST(CommittedSite, SpeaksForTheCommittedPageUntilTheNext) {
  CommittedSite site;
  EXPECT_EQ(site.identity(), SiteIdentity{}) << "nothing committed yet";
  site.movedWithin("https://a.test/#x");
  EXPECT_EQ(site.identity(), SiteIdentity{}) << "a move with nothing committed";

  site.committed("https://a.test/", kTrusted);
  site.movedWithin("https://b.test/");
  site.movedWithin("http://a.test/next");
  site.movedWithin("not an address");
  site.movedWithin("https://a.test/next");
  EXPECT_EQ(site.identity(), (SiteIdentity{SiteSecurity::Secure, "a.test", "https://a.test/next"}));

  site.insecureContent();
  EXPECT_EQ(site.identity().security, SiteSecurity::NotSecure);
  site.movedWithin("https://a.test/later");
  EXPECT_EQ(site.identity().security, SiteSecurity::NotSecure) << "same page, same content";

  site.committed("https://b.test/", kTrusted);
  EXPECT_EQ(site.identity(), (SiteIdentity{SiteSecurity::Secure, "b.test", "https://b.test/"}))
      << "the next page starts without the previous one's insecure content";
}

}  // namespace
}  // namespace tallowmere
