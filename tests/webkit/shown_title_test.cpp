#include "engine/window/shown_title.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tallowmere {
namespace {

// The literals are UTF-8, as the engine's titles are; octal escapes are single bytes.
TEST(ShownTitle, DropsFormatAndControlCharacters) {
  using namespace std::string_literals;
  const struct {
    std::string title;
    std::string expected;
  } cases[] = {
      {"Plain title", "Plain title"},
      {"", ""},
      // Kept: letters of every script, emoji, combining marks, ordinary spaces.
      {"\U0001F512 Caf\u00E9 \u05E9\u05DC\u05D5\u05DD  e\u0301",
       "\U0001F512 Caf\u00E9 \u05E9\u05DC\u05D5\u05DD  e\u0301"},
      // Bidirectional overrides, embeddings, isolates and marks.
      {"moc.knab\u202E", "moc.knab"},
      {"\u202Aa\u202Bb\u202Cc\u202D", "abc"},
      {"\u2066a\u2067b\u2068c\u2069", "abc"},
      {"a\u200Eb\u200Fc\u061C", "abc"},
      // Zero-width characters, the byte order mark, the soft hyphen, tags.
      {"ba\u200Bnk\u200C.\u200Dex\uFEFFample\u00AD", "bank.example"},
      {"a\U000E0001b", "ab"},
      // Controls: line breaks and tabs become one space, none at either end; the others go.
      {"bank.example\n\n\tSecure", "bank.example Secure"},
      {"a\rb\u2028c\u2029d", "a b c d"},
      {"\n Lead", "Lead"},
      {"Trail\n", "Trail"},
      {"a\001\033\177b\302\205c", "abc"},
      {"a\0b"s, "ab"},
      // Bytes that are not UTF-8 are replaced, one by one.
      {"a\377\376b", "a\uFFFD\uFFFDb"},
      {"a\342\200", "a\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shownTitle(c.title), c.expected) << c.title;
  }
}

}  // namespace
}  // namespace tallowmere
