#include "engine/window/link_hover.hpp"

#include <gtest/gtest.h>

namespace tallowmere {
namespace {

TEST(SplitLinkAddress, KeepsTheWholeSiteApartFromWhatMayBeCut) {
  const struct {
    const char* address;
    LinkAddressParts expected;
  } cases[] = {
      {"https://a.test/p/q.html?x=1#f", {"https://a.test", "/p/q.html?x=1#f"}},
      {"https://a.test", {"https://a.test", ""}},
      {"https://a.test?x", {"https://a.test", "?x"}},
      {"https://a.test#f", {"https://a.test", "#f"}},
      {"http://a.test:8080/", {"http://a.test:8080", "/"}},
      {"http://[::1]:8080/x", {"http://[::1]:8080", "/x"}},
      // A trusted name first in a long host, or as a user, stays with the real host.
      {"https://bank.example.evil.test/login/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
       {"https://bank.example.evil.test",
        "/login/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}},
      {"https://bank.example@evil.test/login", {"https://bank.example@evil.test", "/login"}},
      // Whatever follows the host, even what looks like one, is the rest.
      {"https://evil.test/@bank.example", {"https://evil.test", "/@bank.example"}},
      {"https://evil.test#@bank.example/", {"https://evil.test", "#@bank.example/"}},
      // No authority: the scheme alone.
      {"mailto:someone@a.test", {"mailto:", "someone@a.test"}},
      {"HTTPS://A.test/x", {"HTTPS://A.test", "/x"}},
      // Not an address with a scheme: nothing to keep whole.
      {"", {"", ""}},
      {"/relative/path", {"", "/relative/path"}},
      {":nothing", {"", ":nothing"}},
      {"1http://a.test/", {"", "1http://a.test/"}},
      {"a b://c/", {"", "a b://c/"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splitLinkAddress(c.address), c.expected) << c.address;
  }
}

}  // namespace
}  // namespace tallowmere
