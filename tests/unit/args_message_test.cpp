/*
 * Checks the text that argsMessage makes of an argument list: the arguments unquoted, joined by a
 * comma and a space, in brackets.
 */
#include "app/state/args_message.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallowmere {
namespace {

struct ArgsCase {
  std::string name;
  std::vector<std::string> args;
  std::string message;
};

class ArgsMessageTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ArgsMessageTest, ListsTheArgumentsAsGiven) {
  EXPECT_EQ(argsMessage(GetParam().args), GetParam().message);
}

// Since nothing is quoted, the text can be ambiguous: no arguments and one empty argument both
// give "args: []", while two empty ones give "args: [, ]". The byte strings carry explicit
// lengths, and the expected text repeats the same bytes.
INSTANTIATE_TEST_SUITE_P(
    Entry, ArgsMessageTest,
    ::testing::Values(ArgsCase{"None", {}, "args: []"}, ArgsCase{"One", {"x"}, "args: [x]"},
                      ArgsCase{"Two", {"a", "b"}, "args: [a, b]"},
                      ArgsCase{"OneEmpty", {""}, "args: []"},
                      ArgsCase{"TwoEmpty", {"", ""}, "args: [, ]"},
                      ArgsCase{"SpacesAndOptions", {"a b", "--help"}, "args: [a b, --help]"},
                      // Bytes that are not UTF-8 pass through untouched.
                      ArgsCase{"NotUtf8",
                               {std::string("\xff\xfe", 2), std::string("a\x80", 2)},
                               std::string("args: [\xff\xfe, a\x80]")}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tallowmere
