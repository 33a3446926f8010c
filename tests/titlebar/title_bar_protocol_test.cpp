/*
 * Pins down the text protocol between title bar and window, one parser and encoder at a time.
 * Tables give raw datagrams with the value each must parse to, or nullopt where the whole datagram
 * must be refused. Separate tests then send values through an encoder and back through its parser,
 * including values the encoder has to clamp, escape or cut first. Several also hand a datagram to
 * the parsers of other messages, since each kind must be recognised by its own parser alone.
 */
#include "titlebar/protocol/title_bar_protocol.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tallowmere {
namespace {

// A datagram and what it must parse to; nullopt means that it is refused as a whole, with no
// partial result.
struct BarCase {
  std::string datagram;
  std::optional<BarMessage> expected;
};

class BarMessageParse : public testing::TestWithParam<BarCase> {};

TEST_P(BarMessageParse, AcceptsOnlyWellFormedMessages) {
  EXPECT_EQ(parseBarMessage(GetParam().datagram), GetParam().expected);
}

// Each rectangle is well formed by itself, so the number of them is the only ground for refusal.
const std::string kSeventeenRects = [] {
  std::string frame = "frame 7";
  for (int i = 0; i < 17; ++i) frame += " 0 0 1 1";
  return frame;
}();
// The number before each colon is the byte length of the text: 15 for "Back (Alt+Left)", and 33
// for 17 bytes, a line break and 15 more. Counting bytes is what lets a text hold spaces and line
// breaks without ending early.
const std::string kTwoTips = std::string("tips 2 0 0 30 30 15:Back (Alt+Left) 40 4 20 20 ") +
                             "33:Secure connection\nhttps://a.test/";

// Fields are split by exactly one space, and numbers have a single spelling, so 01 and -0 are
// refused. A row of 2048 pixels takes 8192 bytes at four bytes each, which makes 8191 one too few.
// Strings with a zero byte are built with an explicit length, because a plain literal would end at
// that byte and test something else.
INSTANTIATE_TEST_SUITE_P(
    Table, BarMessageParse,
    testing::Values(
        BarCase{"back", BarCommand::Back}, BarCase{"forward", BarCommand::Forward},
        BarCase{"reload", BarCommand::Reload}, BarCase{"stop", BarCommand::Stop},
        BarCase{"zoom-reset", BarCommand::ZoomReset}, BarCase{"zoom-reset ", std::nullopt},
        BarCase{"zoom reset", std::nullopt}, BarCase{"zoom 100", std::nullopt},
        BarCase{"", std::nullopt}, BarCase{"back ", std::nullopt}, BarCase{"Back", std::nullopt},
        BarCase{"back\n", std::nullopt}, BarCase{std::string("back\0", 5), std::nullopt},
        BarCase{"plug 1", std::nullopt},
        BarCase{"buffer 1 2048 80 8192 2", BufferOffer{1, 2048, 80, 8192, 2}},
        BarCase{"buffer 1 2048 80 8191 2", std::nullopt},  // stride shorter than a row
        BarCase{"buffer 1 2048 80 8192 5", std::nullopt},  // scale beyond any display's
        BarCase{"buffer 1 0 80 8192 1", std::nullopt},
        BarCase{"buffer 1 2048 80 8192", std::nullopt},
        BarCase{"buffer 1 2048 80 8192 1 0", std::nullopt},
        BarCase{"buffer 1 2048  80 8192 1", std::nullopt},
        BarCase{"buffer 01 2048 80 8192 1", std::nullopt},
        BarCase{"frame 7 0 0 10 10", FrameReady{7, {{0, 0, 10, 10}}}},
        BarCase{"frame 7 0 0 10 10 20 2 4 4", FrameReady{7, {{0, 0, 10, 10}, {20, 2, 4, 4}}}},
        BarCase{"frame 7 -3 0 10 10", FrameReady{7, {{-3, 0, 10, 10}}}},  // the window refuses it
        BarCase{"frame 7", std::nullopt}, BarCase{"frame 7 0 0 10", std::nullopt},
        BarCase{"frame 7 0 0 0 10", std::nullopt}, BarCase{"frame 7 0 0 10 -1", std::nullopt},
        BarCase{"frame 7 -0 0 10 10", std::nullopt},
        BarCase{kSeventeenRects, std::nullopt},  // more rectangles than any frame needs
        BarCase{"focus-out next", FocusLeft::Next}, BarCase{"focus-out prev", FocusLeft::Previous},
        BarCase{"focus-out", std::nullopt}, BarCase{"focus-out up", std::nullopt},
        BarCase{"tips 0", Tooltips{}},
        BarCase{kTwoTips, Tooltips{{{{0, 0, 30, 30}, "Back (Alt+Left)"},
                                    {{40, 4, 20, 20}, "Secure connection\nhttps://a.test/"}}}},
        BarCase{"tips 1 0 0 30 30 5:Back", std::nullopt},      // text cut short
        BarCase{"tips 1 0 0 30 30 2:Back", std::nullopt},      // bytes left over
        BarCase{"tips 2 0 0 30 30 4:Back", std::nullopt},      // fewer than counted
        BarCase{"tips 1 0 0 30 30 2:\xff\xfe", std::nullopt},  // not UTF-8
        BarCase{std::string("tips 1 0 0 30 30 1:\0", 20), std::nullopt},
        BarCase{"tips 33", std::nullopt},
        BarCase{"a11y :1.42:/org/a11y/atspi/accessible/1",
                AccessibleReady{":1.42:/org/a11y/atspi/accessible/1"}},
        BarCase{"a11y ", std::nullopt}, BarCase{"a11y a b", std::nullopt},
        BarCase{"a11y " + std::string(513, 'a'), std::nullopt},
        BarCase{"back" + std::string(kMaxTitleBarMessageBytes, ' '), std::nullopt}));

// Both kinds take four numbers, and the table below tries their limits from both sides. The first
// runs from 1 to 255, the next two from -1048576 to 1048576, and the last may use all 32 bits, so
// 4294967295 passes and 4294967296 does not.
constexpr auto kMove = WindowPress::Kind::Move;
constexpr auto kMenu = WindowPress::Kind::Menu;

// The window's controls and the presses on the bar's own space, which the window turns into
// moves and menus of its own: anything malformed or out of range is refused whole.
INSTANTIATE_TEST_SUITE_P(
    WindowControls, BarMessageParse,
    testing::Values(
        BarCase{"close", BarCommand::Close}, BarCase{"minimize", BarCommand::Minimize},
        BarCase{"maximize", BarCommand::Maximize}, BarCase{"close ", std::nullopt},
        BarCase{"Close", std::nullopt}, BarCase{"maximise", std::nullopt},
        BarCase{"move 1 10 20 3000", WindowPress{kMove, 1, 10, 20, 3000}},
        BarCase{"menu 3 0 0 0", WindowPress{kMenu, 3, 0, 0, 0}},
        BarCase{"move 1 -5 -1048576 4294967295", WindowPress{kMove, 1, -5, -1048576, 4294967295U}},
        BarCase{"move 255 1048576 1 1", WindowPress{kMove, 255, 1048576, 1, 1}},
        BarCase{"move 0 10 20 3000", std::nullopt}, BarCase{"move 256 10 20 3000", std::nullopt},
        BarCase{"move 1 -0 20 3000", std::nullopt}, BarCase{"move 1 1048577 20 3000", std::nullopt},
        BarCase{"move 1 10 -1048577 3000", std::nullopt},
        BarCase{"move 1 10 20 4294967296", std::nullopt}, BarCase{"move 1 10 20", std::nullopt},
        BarCase{"move 1 10 20 30 40", std::nullopt}, BarCase{"move 1 10 20 30 ", std::nullopt},
        BarCase{"move 1  10 20 30", std::nullopt}, BarCase{"move 1 +10 20 30", std::nullopt},
        BarCase{"move 1 010 20 30", std::nullopt}, BarCase{"move 1 10 20 3x", std::nullopt},
        BarCase{"move 1 - 20 30", std::nullopt}, BarCase{"move", std::nullopt},
        BarCase{"move ", std::nullopt}, BarCase{"drag 1 10 20 30", std::nullopt},
        BarCase{std::string("menu 3 1 2 3\0", 13), std::nullopt},
        BarCase{"move 1 10 20 " + std::string(4096, '1'), std::nullopt}));

TEST(MaximizedMessage, OnlyTheTwoFlagsParse) {
  EXPECT_EQ(parseMaximizedMessage(encodeMaximizedMessage(true)), true);
  // An empty optional does not equal false, so a refused datagram could not pass here as a cleared
  // flag.
  EXPECT_EQ(parseMaximizedMessage(encodeMaximizedMessage(false)), false);
  EXPECT_EQ(encodeMaximizedMessage(true), "maximized 1");
  // One departure each: no flag, an empty flag, a flag other than 0 or 1, a second digit, a space
  // too many, a capital letter and a shortened word.
  for (const char* bad : {"maximized", "maximized ", "maximized 2", "maximized 10", "maximized 1 ",
                          "maximized  1", "Maximized 1", "maximize"}) {
    EXPECT_EQ(parseMaximizedMessage(bad), std::nullopt) << bad;
  }
}

// The values include awkward ones: negative positions, the largest 32-bit number, a one-pixel
// buffer whose 4-byte stride just holds its row, and a tooltip whose text contains the space and
// colon that the format itself uses as separators.
TEST(BarMessageEncode, EveryMessageParsesBackToItself) {
  for (const BarMessage& message :
       {BarMessage{BarCommand::Back}, BarMessage{BarCommand::Forward},
        BarMessage{BarCommand::Reload}, BarMessage{BarCommand::Stop},
        BarMessage{BarCommand::ZoomReset}, BarMessage{BufferOffer{3, 1, 1, 4, 1}},
        BarMessage{FrameReady{3, {{1, 2, 3, 4}}}}, BarMessage{FocusLeft::Previous},
        BarMessage{Tooltips{{{{1, 1, 2, 2}, "a b: c"}}}}, BarMessage{AccessibleReady{":1.2:/x"}},
        BarMessage{BarCommand::Close}, BarMessage{BarCommand::Minimize},
        BarMessage{BarCommand::Maximize}, BarMessage{WindowPress{kMove, 1, -20, 1040, 123456}},
        BarMessage{WindowPress{kMenu, 3, 0, -1, UINT32_MAX}}}) {
    EXPECT_EQ(parseBarMessage(encodeBarMessage(message)), message);
  }
}

// The kind alone decides, so default-constructed values are enough. The sender and the receiver
// can both tell from it whether a descriptor belongs to the message.
TEST(BarMessageDescriptor, OnlyBuffersCarryOne) {
  EXPECT_TRUE(carriesDescriptor(BufferOffer{}));
  EXPECT_FALSE(carriesDescriptor(FrameReady{}));
  EXPECT_FALSE(carriesDescriptor(BarCommand::Back));
  EXPECT_FALSE(carriesDescriptor(AccessibleReady{"x"}));
}

struct WindowCase {
  std::string datagram;
  std::optional<WindowMessage> expected;
};

class WindowMessageParse : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowMessageParse, AcceptsOnlyWellFormedInput) {
  const auto parsed = parseWindowMessage(GetParam().datagram);
  EXPECT_EQ(parsed, GetParam().expected);
  // Whatever is accepted must encode to the very same bytes. A parser that tolerated a second
  // spelling, such as a leading zero, would fail here even if it produced the right value.
  if (parsed) {
    EXPECT_EQ(encodeWindowMessage(*parsed), GetParam().datagram);
  }
}

// Positions may be negative, as in "place -20 7", but ids may not, as in "release -9". Unknown
// words such as hover, down and middle are refused, and so is a state message, which has a parser
// of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowMessageParse,
    testing::Values(
        WindowCase{"size 1024 40 2", BandSize{1024, 40, 2}},
        WindowCase{"size 0 40 1", std::nullopt}, WindowCase{"size 1024 40 0", std::nullopt},
        WindowCase{"size 1024 1001 1", std::nullopt}, WindowCase{"place -20 7", BandPlace{-20, 7}},
        WindowCase{"place 20", std::nullopt}, WindowCase{"release 9", BufferRelease{9}},
        WindowCase{"release -9", std::nullopt},
        WindowCase{"pointer press 10 -2 1 16 99",
                   PointerInput{PointerKind::Press, 10, -2, 1, 16, 99}},
        WindowCase{"pointer leave 0 0 0 0 0", PointerInput{PointerKind::Leave, 0, 0, 0, 0, 0}},
        WindowCase{"pointer hover 0 0 0 0 0", std::nullopt},
        WindowCase{"pointer press 1 1 1 1", std::nullopt},
        WindowCase{"key press 65293 36 0 0 5", KeyInput{true, 65293, 36, 0, 0, 5}},
        WindowCase{"key release 65289 23 1 0 6", KeyInput{false, 65289, 23, 1, 0, 6}},
        WindowCase{"key down 65293 36 0 0 5", std::nullopt},
        WindowCase{"key press 65293 70000 0 0 5", std::nullopt},
        WindowCase{"focus first", FocusInput::First}, WindowCase{"focus last", FocusInput::Last},
        WindowCase{"focus away", FocusInput::Away}, WindowCase{"focus in", FocusInput::In},
        WindowCase{"focus out", FocusInput::Out}, WindowCase{"focus", std::nullopt},
        WindowCase{"focus middle", std::nullopt}, WindowCase{"state 1 0 0 x", std::nullopt},
        WindowCase{"", std::nullopt}));

struct StateCase {
  std::string datagram;
  std::optional<TitleBarState> expected;
};

class StateMessageParse : public testing::TestWithParam<StateCase> {};

TEST_P(StateMessageParse, AcceptsOnlyWellFormedStates) {
  EXPECT_EQ(parseStateMessage(GetParam().datagram), GetParam().expected);
}

// The title is everything after the space that follows the third flag, with its own spaces kept.
// That space is required even for an empty title, so "state 0 1 0 " parses and "state 0 0 0" does
// not. The part before the title is 12 bytes long, so 4084 bytes of title fill the limit of 4096
// exactly and 4085 exceed it.
INSTANTIATE_TEST_SUITE_P(
    Table, StateMessageParse,
    testing::Values(
        StateCase{"state 1 0 1 Landing", TitleBarState{true, false, true, "Landing"}},
        StateCase{"state 0 1 0 ", TitleBarState{false, true, false, ""}},
        StateCase{"state 0 0 0  two  spaces ", TitleBarState{false, false, false, " two  spaces "}},
        StateCase{"state 0 0 0 Caf\xC3\xA9", TitleBarState{false, false, false, "Caf\xC3\xA9"}},
        StateCase{"state 0 0 0", std::nullopt}, StateCase{"state 1 0 1", std::nullopt},
        StateCase{"state 2 0 0 x", std::nullopt}, StateCase{"state 1 0 0x", std::nullopt},
        StateCase{"state 10 0 0 x", std::nullopt}, StateCase{"state 1,0,0 x", std::nullopt},
        StateCase{"State 1 0 0 x", std::nullopt}, StateCase{"back", std::nullopt},
        StateCase{"", std::nullopt}, StateCase{"state 0 0 0 bad \xC3(", std::nullopt},
        StateCase{std::string("state 0 0 0 a\0b", 15), std::nullopt},
        StateCase{"state 0 0 0 " + std::string(4096 - 12, 'x'),
                  TitleBarState{false, false, false, std::string(4096 - 12, 'x')}},
        StateCase{"state 0 0 0 " + std::string(4096 - 11, 'x'), std::nullopt}));

TEST(StateMessageEncode, AnyStateYieldsAMessageThatParses) {
  // Three does not divide the 4084 bytes left for a title. 1361 whole characters take 4083 bytes,
  // and the last free byte must stay unused instead of receiving a third of a character.
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  std::string longTitle;
  while (longTitle.size() < 5000) longTitle += euro;

  struct Case {
    TitleBarState state;
    std::string shownTitle;
  };
  // A zero byte and a broken UTF-8 sequence each become the replacement character EF BF BD, while
  // the bytes around them stay. The first such literal is split in two because the letter b right
  // after \xBD would be read as another hex digit.
  const Case cases[] = {
      {{true, true, false, "Landing page"}, "Landing page"},
      {{false, false, true, ""}, ""},
      {{false, false, false, std::string("a\0b", 3)},
       "a\xEF\xBF\xBD"
       "b"},
      {{false, false, false, "bad \xC3("}, "bad \xEF\xBF\xBD("},
      // Cut to fit, and never inside a character.
      {{false, false, false, longTitle}, longTitle.substr(0, (4096 - 12) / 3 * 3)},
  };
  for (const auto& [state, shownTitle] : cases) {
    const auto parsed = parseStateMessage(encodeStateMessage(state));
    // Stops the test before the lines below reach into an empty optional.
    ASSERT_TRUE(parsed) << state.title;
    EXPECT_EQ(parsed->canGoBack, state.canGoBack);
    EXPECT_EQ(parsed->canGoForward, state.canGoForward);
    EXPECT_EQ(parsed->loading, state.loading);
    EXPECT_EQ(parsed->title, shownTitle);
  }
}

struct ProgressCase {
  std::string datagram;
  std::optional<std::uint32_t> expected;
};

class ProgressMessageParse : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressMessageParse, AcceptsPerMilleAndIgnoresLaterFields) {
  EXPECT_EQ(parseProgressMessage(GetParam().datagram), GetParam().expected);
}

// The value runs from 0 to 1000 and must be followed by the end or a space, after which the rest
// is ignored. That leaves room for more fields, but the length limit still covers the whole
// datagram, so 4096 extra bytes are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgressMessageParse,
    testing::Values(
        ProgressCase{"progress 0", 0U}, ProgressCase{"progress 1000", 1000U},
        ProgressCase{"progress 420 later fields", 420U},
        ProgressCase{"progress 1001", std::nullopt}, ProgressCase{"progress -1", std::nullopt},
        ProgressCase{"progress 042", std::nullopt}, ProgressCase{"progress 0.5", std::nullopt},
        ProgressCase{"progress ", std::nullopt}, ProgressCase{"progress", std::nullopt},
        ProgressCase{"progress  5", std::nullopt}, ProgressCase{"Progress 5", std::nullopt},
        ProgressCase{"state 0 0 1 progress 5", std::nullopt},
        ProgressCase{"progress 5 " + std::string(4096, 'x'), std::nullopt}));

TEST(ProgressMessage, RoundTripsAndNeitherPeerMistakesItForAnotherMessage) {
  for (const std::uint32_t perMille : {0U, 1U, 999U, 1000U}) {
    const std::string datagram = encodeProgressMessage(perMille);
    EXPECT_EQ(parseProgressMessage(datagram), perMille);
    // An older bar reads only states, an older window only the bar's messages.
    EXPECT_EQ(parseStateMessage(datagram), std::nullopt);
    EXPECT_EQ(parseBarMessage(datagram), std::nullopt);
  }
  // The encoder clamps, so 5000 is sent as full progress instead of as a number the parser would
  // refuse.
  EXPECT_EQ(parseProgressMessage(encodeProgressMessage(5000)), kFullProgress);
  // A page title can hold any text. Only the start of a datagram decides its kind, so a title that
  // looks like a progress message is not taken for one.
  EXPECT_EQ(parseProgressMessage(encodeStateMessage({false, false, true, "progress 5"})),
            std::nullopt);
}

struct ZoomCase {
  std::string datagram;
  std::optional<std::uint32_t> expected;
};

class ZoomMessageParse : public testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomMessageParse, AcceptsPerCentInRangeAndIgnoresLaterFields) {
  EXPECT_EQ(parseZoomMessage(GetParam().datagram), GetParam().expected);
}

// The range is 1 to 10000 with both ends included. The 23-digit number fits no 32-bit or 64-bit
// integer and must be refused, not wrapped into range. "zoom-reset" begins with the same word but
// is a command sent by the bar.
INSTANTIATE_TEST_SUITE_P(
    Table, ZoomMessageParse,
    testing::Values(ZoomCase{"zoom 110", 110U}, ZoomCase{"zoom 1", 1U},
                    ZoomCase{"zoom 10000", 10000U}, ZoomCase{"zoom 100", 100U},
                    ZoomCase{"zoom 30 later fields", 30U}, ZoomCase{"zoom 0", std::nullopt},
                    ZoomCase{"zoom 10001", std::nullopt}, ZoomCase{"zoom -5", std::nullopt},
                    ZoomCase{"zoom 090", std::nullopt}, ZoomCase{"zoom 1.5", std::nullopt},
                    ZoomCase{"zoom 110%", std::nullopt}, ZoomCase{"zoom ", std::nullopt},
                    ZoomCase{"zoom", std::nullopt}, ZoomCase{"zoom  110", std::nullopt},
                    ZoomCase{"Zoom 110", std::nullopt}, ZoomCase{"zoom-reset", std::nullopt},
                    ZoomCase{"zoom 99999999999999999999999", std::nullopt},
                    ZoomCase{"zoom 110 " + std::string(4096, 'x'), std::nullopt},
                    ZoomCase{std::string("zoom 1\0", 7), std::nullopt}));

TEST(ZoomMessage, RoundTripsClampedAndNoPeerMistakesItForAnotherMessage) {
  for (const std::uint32_t percent : {1U, 30U, 100U, 110U, 500U, 10000U}) {
    const std::string datagram = encodeZoomMessage(percent);
    EXPECT_EQ(parseZoomMessage(datagram), percent);
    EXPECT_EQ(parseStateMessage(datagram), std::nullopt);
    EXPECT_EQ(parseProgressMessage(datagram), std::nullopt);
    EXPECT_EQ(parseSiteMessage(datagram), std::nullopt);
    EXPECT_EQ(parseBarMessage(datagram), std::nullopt);
  }
  // Values outside the range are clamped to its nearer end: 0 becomes 1, and 123456 becomes
  // kMaxZoomPercent.
  EXPECT_EQ(parseZoomMessage(encodeZoomMessage(0)), 1U);
  EXPECT_EQ(parseZoomMessage(encodeZoomMessage(123456)), kMaxZoomPercent);
  EXPECT_EQ(parseZoomMessage(encodeStateMessage({false, false, false, "zoom 110"})), std::nullopt);
}

struct SiteCase {
  std::string datagram;
  std::optional<SiteIdentity> expected;
};

class SiteMessageParse : public testing::TestWithParam<SiteCase> {};

TEST_P(SiteMessageParse, AcceptsKnownSecurityAHostWithoutSpacesAndTheAddress) {
  EXPECT_EQ(parseSiteMessage(GetParam().datagram), GetParam().expected);
}

// The host ends at the first space and the address takes the rest, so an address may contain
// spaces. Host and address may both be empty, but their separators must be there: "site none" with
// two spaces after it parses, with one it is refused. The security word is matched exactly, so
// Secure and safe fail.
INSTANTIATE_TEST_SUITE_P(
    Table, SiteMessageParse,
    testing::Values(
        SiteCase{"site secure example.org https://example.org/a b",
                 SiteIdentity{SiteSecurity::Secure, "example.org", "https://example.org/a b"}},
        SiteCase{"site insecure example.org http://example.org/",
                 SiteIdentity{SiteSecurity::NotSecure, "example.org", "http://example.org/"}},
        SiteCase{"site untrusted x.test https://x.test/",
                 SiteIdentity{SiteSecurity::Untrusted, "x.test", "https://x.test/"}},
        SiteCase{"site none  ", SiteIdentity{SiteSecurity::NoClaim, "", ""}},
        SiteCase{"site none  about:blank", SiteIdentity{SiteSecurity::NoClaim, "", "about:blank"}},
        SiteCase{"site none", std::nullopt}, SiteCase{"site none ", std::nullopt},
        SiteCase{"site Secure a b", std::nullopt}, SiteCase{"site safe a b", std::nullopt},
        SiteCase{"site  a b", std::nullopt}, SiteCase{"Site secure a b", std::nullopt},
        SiteCase{"site secure a \xC3(", std::nullopt},
        SiteCase{std::string("site secure a\0 b", 16), std::nullopt},
        SiteCase{"state 0 0 0 site secure a b", std::nullopt},
        SiteCase{"site none a " + std::string(4096, 'x'), std::nullopt}));

// Pairs the site given to the encoder with the one the parser must return, since the encoder may
// have to change a value to make it fit the format.
TEST(SiteMessageEncode, AnySiteYieldsAMessageThatParsesAndNoOtherMessage) {
  struct Case {
    SiteIdentity site;
    SiteIdentity shown;
  };
  // The address has 5015 bytes. "site secure a.test " takes 19 of the 4096, so its first 4077
  // bytes are what arrives.
  const std::string longAddress = "https://a.test/" + std::string(5000, 'x');
  // The same space is escaped as %20 in the host but left alone in the address, which comes last
  // and has no separator after it.
  const Case cases[] = {
      {{SiteSecurity::Secure, "example.org", "https://example.org/"},
       {SiteSecurity::Secure, "example.org", "https://example.org/"}},
      {{SiteSecurity::NoClaim, "", ""}, {SiteSecurity::NoClaim, "", ""}},
      // A space in the host would end it early.
      {{SiteSecurity::NotSecure, "a b", "http://a b/"},
       {SiteSecurity::NotSecure, "a%20b", "http://a b/"}},
      {{SiteSecurity::Untrusted, std::string("a\0b", 3), "x"},
       {SiteSecurity::Untrusted,
        "a\xEF\xBF\xBD"
        "b",
        "x"}},
      {{SiteSecurity::Secure, "a.test", longAddress},
       {SiteSecurity::Secure, "a.test", longAddress.substr(0, 4096 - 19)}},
  };
  for (const auto& [site, shown] : cases) {
    const std::string datagram = encodeSiteMessage(site);
    EXPECT_EQ(parseSiteMessage(datagram), shown) << datagram;
    EXPECT_EQ(parseStateMessage(datagram), std::nullopt);
    EXPECT_EQ(parseProgressMessage(datagram), std::nullopt);
    EXPECT_EQ(parseBarMessage(datagram), std::nullopt);
  }
}

}  // namespace
}  // namespace tallowmere
