#include "engine/window/find_bar.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tallowmere {
namespace {

TEST(FindAnswers, OnlyTheLatestSearchsAnswerGivesTheCount) {
  // 's' a search asked, 'a' an answer, with whether it gives the count.
  struct Case {
    const char* what;
    const char* steps;
    std::vector<bool> counts;
  };
  const Case cases[] = {
      {"one search", "sa", {true}},
      {"typed on before the answers came", "sssaaa", {false, false, true}},
      {"next and previous after the answer", "saaa", {true, false, false}},
      {"answers in step with the typing", "sasa", {true, true}},
      {"an answer with no search", "a", {false}},
  };
  for (const Case& c : cases) {
    FindAnswers answers;
    std::vector<bool> counts;
    for (const char* step = c.steps; *step != '\0'; ++step) {
      if (*step == 's') {
        answers.searched();
      } else {
        counts.push_back(answers.answered());
      }
    }
    EXPECT_EQ(counts, c.counts) << c.what;
  }
}

TEST(FindAnswers, SaysTheCountInWords) {
  EXPECT_EQ(matchCountText(0), "No matches");
  EXPECT_EQ(matchCountText(1), "1 match");
  EXPECT_EQ(matchCountText(3), "3 matches");
}

}  // namespace
}  // namespace tallowmere
