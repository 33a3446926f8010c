#include "engine/context/uri_host.hpp"

#include <gtest/gtest.h>

namespace tallowmere {
namespace {

TEST(UriHost, NamesTheHostOfAnAddressAndNothingElse) {
  struct Case {
    const char* uri;
    const char* host;
  };
  const Case cases[] = {
      {"https://www.a.test:8443/p?q#f", "www.a.test"},
      {"http://user:secret@b.test/", "b.test"},
      {"https://[::1]:8443/", "::1"},
      {"https://127.0.0.1/", "127.0.0.1"},
      {"file:///home/u/page.html", ""},
      {"about:blank", ""},
      {"data:text/html,<p>", ""},
      {"not an address", ""},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uriHost(c.uri), c.host) << (c.uri ? c.uri : "(none)");
  }
}

TEST(ShownHost, ShowsThePortOnlyWhereItIsNotTheSchemesDefault) {
  struct Case {
    const char* uri;
    const char* shown;
  };
  const Case cases[] = {
      {"https://landing.test/", "landing.test"},
      {"https://landing.test:443/", "landing.test"},
      {"http://landing.test:80/p", "landing.test"},
      {"http://landing.test:8080/", "landing.test:8080"},
      {"https://landing.test:8443/landing.html", "landing.test:8443"},
      {"https://landing.test:80/", "landing.test:80"},
      {"http://landing.test:443/", "landing.test:443"},
      {"HTTPS://Landing.test:443/", "Landing.test"},
      {"http://user:secret@b.test:8080/", "b.test:8080"},
      {"https://[::1]/", "[::1]"},
      {"https://[::1]:443/", "[::1]"},
      {"http://[2001:db8::1]:8080/", "[2001:db8::1]:8080"},
      {"https://127.0.0.1:8443/", "127.0.0.1:8443"},
      {"ftp://files.test:2121/", "files.test:2121"},
      {"file:///home/u/page.html", ""},
      {"about:blank", ""},
      {"not an address", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shownHost(c.uri), c.shown) << (c.uri ? c.uri : "(none)");
  }
}

}  // namespace
}  // namespace tallowmere
