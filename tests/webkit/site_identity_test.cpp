#include "platform/webkit/site_identity.hpp"

#include <gtest/gtest.h>

namespace tallowmere {
namespace {

constexpr ConnectionFacts kTrusted{.committed = true, .hasCertificate = true};
constexpr ConnectionFacts kBadCertificate{
    .committed = true, .hasCertificate = true, .certificateErrors = true};
constexpr ConnectionFacts kNoCertificate{.committed = true};
constexpr ConnectionFacts kRefused{.certificateRefused = true};
// Between a load's start and its commit the certificate is the previous page's.
constexpr ConnectionFacts kPending{.hasCertificate = true};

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
      {"https://a.test/", kPending, SiteSecurity::NoClaim},
      {"http://a.test/", kNoCertificate, SiteSecurity::NotSecure},
      {"http://a.test/", kPending, SiteSecurity::NotSecure},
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
  EXPECT_EQ(siteIdentity("https://www.a.test:8443/p?q#f", kTrusted),
            (SiteIdentity{SiteSecurity::Secure, "www.a.test", "https://www.a.test:8443/p?q#f"}));
  EXPECT_EQ(siteIdentity("about:blank", kTrusted),
            (SiteIdentity{SiteSecurity::NoClaim, "", "about:blank"}));
  EXPECT_EQ(siteIdentity(nullptr, kTrusted), SiteIdentity{});
}

}  // namespace
}  // namespace tallowmere
