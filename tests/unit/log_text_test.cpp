/*
 * Checks, case by case, how text from outside is made fit for a log line. Printable text passes
 * unchanged, while control characters, line separators and invalid UTF-8 become \x followed by two
 * hex digits for each byte.
 */
#include "core/log_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tallowmere {
namespace {

struct LogTextCase {
  std::string name;
  std::string text;
  // The exact expected bytes, so ordinary text that gets altered fails just as a missed control
  // character does.
  std::string logged;
};

class LogTextTest : public ::testing::TestWithParam<LogTextCase> {};

TEST_P(LogTextTest, KeepsOrdinaryTextAndEscapesWhatCouldForgeALine) {
  EXPECT_EQ(untrustedText(GetParam().text), GetParam().logged);
}

// The NUL case passes a length of 4, as the literal would otherwise end at its second byte. Some
// literals are split because a hex escape swallows following hex digits: "\x9b" joined to "a"
// would be read as one number. The last case mixes a stray byte, an overlong form, a surrogate and
// a cut-off sequence, each escaped byte by byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogTextTest,
    ::testing::Values(LogTextCase{"Empty", "", ""},
                      // Ordinary values, escapes of their own and all, stay byte for byte.
                      LogTextCase{"Json", R"({"a":"x\ny","b":"\u001b","c":"é 日本 🙂"})",
                                  R"({"a":"x\ny","b":"\u001b","c":"é 日本 🙂"})"},
                      LogTextCase{"Backslashes", R"(C:\x0a\)", R"(C:\x0a\)"},
                      LogTextCase{"Newline", "2\non close", R"(2\x0aon close)"},
                      LogTextCase{"CarriageReturnAndTab", "a\rb\tc", R"(a\x0db\x09c)"},
                      LogTextCase{"Escape", "\x1b[2J\x1b]0;title\x07",
                                  R"(\x1b[2J\x1b]0;title\x07)"},
                      LogTextCase{"NulAndDelete", std::string("a\0b\x7f", 4), R"(a\x00b\x7f)"},
                      // U+009B is CSI, U+0085 next line; U+00A0 is an ordinary space.
                      LogTextCase{"C1",
                                  "\xc2\x9b"
                                  "2J\xc2\x85\xc2\xa0",
                                  R"(\xc2\x9b2J\xc2\x85)"
                                  "\xc2\xa0"},
                      LogTextCase{"LineAndParagraphSeparators",
                                  "a\xe2\x80\xa8"
                                  "b\xe2\x80\xa9",
                                  R"(a\xe2\x80\xa8b\xe2\x80\xa9)"},
                      LogTextCase{"NotUtf8",
                                  "\x9b"
                                  "a\xff\xc0\xaf\xed\xa0\x80\xe2\x82",
                                  R"(\x9ba\xff\xc0\xaf\xed\xa0\x80\xe2\x82)"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tallowmere
