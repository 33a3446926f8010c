/*
 * Checks the text in which the main window's size is stored, in both directions. formatWindowSize
 * writes a key file with one group; parseWindowSize reads that, or bare key=value lines, and
 * returns either a size or a problem in words. Anything missing or out of range gives no size at
 * all, not a partly filled one.
 */
#include "app/ui/window_size_memory.hpp"

#include <gtest/gtest.h>

namespace tallowmere {
namespace {

TEST(WindowSizeMemory, WhatIsWrittenReadsBackTheSame) {
  // 1 and 32767 are the ends of the accepted range: the table of broken files has 0 and 32768
  // refused.
  for (const WindowSize size : {WindowSize{800, 560, false}, WindowSize{1, 32767, true}}) {
    const ParsedWindowSize parsed = parseWindowSize(formatWindowSize(size));
    // Stops before an empty size is dereferenced, and prints the parser's own explanation.
    ASSERT_TRUE(parsed.size) << parsed.problem;
    EXPECT_EQ(*parsed.size, size);
  }
  EXPECT_EQ(formatWindowSize({800, 560, true}),
            "[Main window]\nwidth=800\nheight=560\nmaximized=true\n");
}

// The second case shows what a key file may contain: a comment, spaces around the equals sign,
// keys in another order, and another group whose width=1 must not be taken for the window's.
TEST(WindowSizeMemory, ReadsAKeyFileAndTheOlderLinesWithoutAGroup) {
  const struct {
    const char* text;
    WindowSize size;
  } cases[] = {
      {"[Main window]\nwidth=640\nheight=480\nmaximized=true\n", {640, 480, true}},
      {"# kept\n\n[Other]\nwidth=1\n[Main window]\nheight = 480\nwidth=640\nmaximized=false\n",
       {640, 480, false}},
      // As files were written before.
      {"width=640\nheight=480\nmaximized=true\n", {640, 480, true}},
  };
  for (const auto& c : cases) {
    const ParsedWindowSize parsed = parseWindowSize(c.text);
    ASSERT_TRUE(parsed.size) << c.text << ": " << parsed.problem;
    EXPECT_EQ(*parsed.size, c.size) << c.text;
  }
}

// Here width=1 is replaced by the later width=640, position is skipped, and the last line counts
// without a line break at its end.
TEST(WindowSizeMemory, BlankLinesAndUnknownKeysArePassedOverTheLastOfAKeyCounts) {
  const ParsedWindowSize parsed =
      parseWindowSize("\nposition=10,10\nwidth=1\nwidth=640\nheight=480\n\nmaximized=false");
  ASSERT_TRUE(parsed.size) << parsed.problem;
  EXPECT_EQ(*parsed.size, (WindowSize{640, 480, false}));
}

TEST(WindowSizeMemory, ABrokenFileGivesNoSizeAndSaysWhy) {
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"", "no width in it"},
      {"width=800\nmaximized=false\n", "no height in it"},
      {"width=800\nheight=560\n", "no maximized in it"},
      {"width=800\nheight 560\nmaximized=false\n", "line 2 is not key=value"},
      {"width=0\nheight=560\nmaximized=false\n", "line 1: width cannot be '0'"},
      {"width=800\nheight=-5\nmaximized=false\n", "line 2: height cannot be '-5'"},
      {"width=32768\nheight=560\nmaximized=false\n", "line 1: width cannot be '32768'"},
      {"width=800px\nheight=560\nmaximized=false\n", "line 1: width cannot be '800px'"},
      {"width=\nheight=560\nmaximized=false\n", "line 1: width cannot be ''"},
      {"width=99999999999\nheight=1\nmaximized=false\n", "line 1: width cannot be '99999999999'"},
      {"width=800\nheight=560\nmaximized=yes\n", "line 3: maximized cannot be 'yes'"},
      {"width=800\r\nheight=560\r\nmaximized=false\r\n", "line 1: width cannot be '800\r'"},
      {"\x7f"
       "ELF\x02\x01",
       "line 1 is not key=value"},
      {"[Main window]\nwidth=800\nmaximized=false\n", "no height in it"},
      {"[Other]\nwidth=800\nheight=560\nmaximized=false\n", "no width in it"},
      {"[Main window]\nwidth=800\nheight=560px\nmaximized=false\n", "height cannot be '560px'"},
      {"[Main window]\nwidth=800\nheight=560\nmaximized=1\n", "maximized cannot be '1'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedWindowSize parsed = parseWindowSize(c.text);
    EXPECT_FALSE(parsed.size);
    EXPECT_EQ(parsed.problem, c.problem);
  }
}

}  // namespace
}  // namespace tallowmere
