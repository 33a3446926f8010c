/*
 * Runs a table of decoration-layout strings through windowControlsOf and compares the controls it
 * returns, order included.
 */
#include "titlebar/bar/window_controls.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallowmere {
namespace {

constexpr auto kMin = WindowControl::Minimize;
constexpr auto kMax = WindowControl::Maximize;
constexpr auto kClose = WindowControl::Close;

struct LayoutCase {
  std::string layout;
  std::vector<WindowControl> shown;
};

class DecorationLayout : public testing::TestWithParam<LayoutCase> {};

// Either side of the colon: the bar draws them all at its trailing end, in the layout's order.
TEST_P(DecorationLayout, ShowsTheControlsItNamesInItsOrder) {
  EXPECT_EQ(windowControlsOf(GetParam().layout), GetParam().shown);
}

// Names that are not controls, such as menu or spacer, are skipped, and spaces around a name are
// ignored. A repeated control counts once, even across the colon: "close:close,close" gives a
// single Close. Matching is exact, so "Close:maximise" gives nothing, for its capital and its
// spelling.
INSTANTIATE_TEST_SUITE_P(
    Table, DecorationLayout,
    testing::Values(LayoutCase{"menu:close", {kClose}},  // GNOME's default
                    LayoutCase{"icon,menu:minimize,maximize,close", {kMin, kMax, kClose}},
                    LayoutCase{"close,minimize,maximize:", {kClose, kMin, kMax}},
                    LayoutCase{"appmenu:spacer,maximize", {kMax}},
                    LayoutCase{" minimize , close ", {kMin, kClose}},
                    LayoutCase{"close:close,close", {kClose}}, LayoutCase{"menu:", {}},
                    LayoutCase{"", {}}, LayoutCase{"Close:maximise", {}}));

}  // namespace
}  // namespace tallowmere
