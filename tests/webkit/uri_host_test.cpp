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

}  // namespace
}  // namespace tallowmere
