/*
 * Writes the messages between the window and its bar as text datagrams and reads them back. Each
 * begins with a word for its kind; the encoders produce that form, and the parsers return nothing
 * for a datagram that is out of shape or range. Numbers go through parseDecimal, which admits a
 * single spelling for each value. Free text is either the last field or preceded by its length in
 * bytes, so it may contain spaces. No state is kept between calls, so what a message means in
 * sequence is left to the callers.
 */
#include "titlebar/protocol/title_bar_protocol.hpp"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "glib/g_text.hpp"
#include "titlebar/protocol/title_bar_request.hpp"

namespace tallowmere {
namespace {

// The space belongs to each prefix: what follows the prefix starts right at the first field, and a
// longer word with the same beginning does not match.
constexpr std::string_view kStatePrefix = "state ";
constexpr std::string_view kBufferPrefix = "buffer ";
constexpr std::string_view kFramePrefix = "frame ";
constexpr std::string_view kFocusOutPrefix = "focus-out ";
constexpr std::string_view kTipsPrefix = "tips ";
constexpr std::string_view kAccessiblePrefix = "a11y ";
// Far beyond any real buffer or band.
constexpr std::int64_t kMaxCoordinate = 1 << 20;
constexpr std::string_view kProgressPrefix = "progress ";
constexpr std::string_view kSitePrefix = "site ";
constexpr std::string_view kZoomPrefix = "zoom ";
constexpr std::string_view kMaximizedPrefix = "maximized ";
constexpr std::string_view kMovePrefix = "move ";
constexpr std::string_view kMenuPrefix = "menu ";
// Beyond any pointer button GDK reports.
constexpr std::uint32_t kMaxButton = 255;
// Far beyond any real host name, and leaves the address room.
constexpr std::size_t kMaxHostBytes = 1024;

// Parser and encoder share these rows, one searching by word and the other by value, so their
// spellings cannot drift apart. A value without a row would be sent with an empty word, which
// parseSiteMessage refuses.
struct SecurityWord {
  SiteSecurity security;
  std::string_view word;
};
constexpr SecurityWord kSecurityWords[] = {
    {SiteSecurity::NoClaim, "none"},
    {SiteSecurity::Secure, "secure"},
    {SiteSecurity::NotSecure, "insecure"},
    {SiteSecurity::Untrusted, "untrusted"},
};

struct CommandWord {
  BarCommand command;
  std::string_view word;
};
// Each word is a whole datagram, without fields. A command missing here would be encoded as an
// empty string, which sendDatagram does not send.
constexpr CommandWord kCommandWords[] = {
    {BarCommand::Back, "back"},
    {BarCommand::Forward, "forward"},
    {BarCommand::Reload, "reload"},
    {BarCommand::Stop, "stop"},
    {BarCommand::ZoomReset, "zoom-reset"},
    {BarCommand::Close, "close"},
    {BarCommand::Minimize, "minimize"},
    {BarCommand::Maximize, "maximize"},
};

std::optional<bool> parseFlag(char c) {
  if (c == '0') return false;
  if (c == '1') return true;
  return std::nullopt;
}

bool isValidUtf8(std::string_view text) {
  // Given an explicit length, GLib also rejects a NUL byte inside the text.
  return g_utf8_validate_len(text.data(), text.size(), nullptr);
}

std::string validUtf8(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);
  // A replacement character takes three bytes, so the result can be longer than the input. Callers
  // therefore apply their size limits after this call, not before.
  const GText fixed(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return fixed.get();
}

// The longest prefix of valid UTF-8 that fits, so that no character is split.
std::string_view cutAtCharacter(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] exists, because the text is longer than maxBytes here. The loop steps back over
  // continuation bytes to the start of the character that would be split: for the bytes 61 C3 A9
  // and a limit of 2, end moves from 2 to 1 and only 61 is kept.
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool isPlainText(std::string_view text) {
  return text.find('\0') == std::string_view::npos && isValidUtf8(text);
}

}  // namespace

// Accepts plain digits only: no sign, no blanks, no leading zero. "0" and "70" pass, while "",
// "+7" and "007" do not. Both bounds are inclusive.
std::optional<std::uint64_t> parseDecimal(std::string_view text, std::uint64_t min,
                                          std::uint64_t max) {
  // The largest 64-bit value has 20 digits. A 20-digit number above it gets past this test and is
  // refused by from_chars as out of range.
  if (text.empty() || text.size() > 20) return std::nullopt;
  if (text.size() > 1 && text.front() == '0') return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < min || value > max) return std::nullopt;
  return value;
}

namespace {

// The words of a message separated by single spaces; none empty.
std::optional<std::vector<std::string_view>> splitWords(std::string_view text) {
  // The words are views into the given text and are valid only as long as its bytes are.
  std::vector<std::string_view> words;
  for (;;) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    // An empty text, a leading or trailing space and a doubled space all show up here as an empty
    // word. With "a ", the second round looks at an empty rest and refuses.
    if (word.empty()) return std::nullopt;
    words.push_back(word);
    if (end == std::string_view::npos) return words;
    text = text.substr(end + 1);
  }
}

// max is itself a 32-bit value, so the narrowing below loses nothing.
std::optional<std::uint32_t> parseU32(std::string_view text, std::uint32_t min = 0,
                                      std::uint32_t max = UINT32_MAX) {
  const auto value = parseDecimal(text, min, max);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::optional<std::int32_t> parseCoordinate(std::string_view text) {
  // The limit is 2^20 either way, so a coordinate plus a size from parseRect is at most 2^21 and
  // fits 32 bits.
  const auto value = parseSignedDecimal(text, -kMaxCoordinate, kMaxCoordinate);
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

// "<button> <x> <y> <time>", each field once, single spaces.
std::optional<WindowPress> parseWindowPress(WindowPress::Kind kind, std::string_view fields) {
  std::string_view words[4];
  for (std::size_t index = 0; index < 4; ++index) {
    const std::size_t end = fields.find(' ');
    // The first three fields must be followed by a space and the fourth must not be. This refuses
    // both a missing field and a fifth one; empty fields are left to the number parsers, which
    // refuse empty text.
    if ((end == std::string_view::npos) != (index == 3)) return std::nullopt;
    words[index] = fields.substr(0, end);
    if (end != std::string_view::npos) fields = fields.substr(end + 1);
  }
  const auto button = parseDecimal(words[0], 1, kMaxButton);
  const auto x = parseCoordinate(words[1]);
  const auto y = parseCoordinate(words[2]);
  const auto time = parseDecimal(words[3], 0, UINT32_MAX);
  if (!button || !x || !y || !time) return std::nullopt;
  return WindowPress{kind, static_cast<std::uint32_t>(*button), *x, *y,
                     static_cast<std::uint32_t>(*time)};
}

// x, y, width, height; the size at least one pixel each way.
std::optional<PixelRect> parseRect(const std::vector<std::string_view>& words, std::size_t at) {
  // The caller makes sure that four words exist from at onwards; nothing here checks it.
  const auto x = parseCoordinate(words[at]);
  const auto y = parseCoordinate(words[at + 1]);
  const auto width = parseU32(words[at + 2], 1, kMaxCoordinate);
  const auto height = parseU32(words[at + 3], 1, kMaxCoordinate);
  if (!x || !y || !width || !height) return std::nullopt;
  return PixelRect{*x, *y, static_cast<std::int32_t>(*width), static_cast<std::int32_t>(*height)};
}

void appendRect(std::string& out, const PixelRect& rect) {
  out += ' ' + std::to_string(rect.x) + ' ' + std::to_string(rect.y) + ' ' +
         std::to_string(rect.width) + ' ' + std::to_string(rect.height);
}

std::optional<BufferOffer> parseBufferOffer(std::string_view rest) {
  const auto words = splitWords(rest);
  if (!words || words->size() != 5) return std::nullopt;
  const auto id = parseU32((*words)[0]);
  const auto width = parseU32((*words)[1], 1, kMaxBarWidth * kMaxBarScale);
  const auto height = parseU32((*words)[2], 1, kMaxTitleBarHeight * kMaxBarScale);
  const auto stride = parseU32((*words)[3], 4, kMaxBarWidth * kMaxBarScale * 4);
  const auto scale = parseU32((*words)[4], 1, kMaxBarScale);
  // A pixel takes four bytes, so a row must hold at least width * 4 of them and may be padded. A
  // width of 300 needs a stride of 1200 or more. The presence tests come first, since the last
  // comparison reads both values.
  if (!id || !width || !height || !stride || !scale || *stride < *width * 4) return std::nullopt;
  return BufferOffer{*id, *width, *height, *stride, *scale};
}

std::optional<FrameReady> parseFrame(std::string_view rest) {
  const auto words = splitWords(rest);
  // One id, then groups of four numbers, at least one group: 5, 9, 13 words and so on. Nine words
  // give (9 - 1) / 4 = 2 rectangles. Testing for fewer than 5 first also keeps the loop below from
  // ending without damage.
  if (!words || words->size() < 5 || (words->size() - 1) % 4 != 0 ||
      (words->size() - 1) / 4 > kMaxDamageRects) {
    return std::nullopt;
  }
  const auto id = parseU32((*words)[0]);
  if (!id) return std::nullopt;
  FrameReady frame{*id, {}};
  for (std::size_t at = 1; at < words->size(); at += 4) {
    const auto rect = parseRect(*words, at);
    if (!rect) return std::nullopt;
    frame.damage.push_back(*rect);
  }
  return frame;
}

std::optional<Tooltips> parseTooltips(std::string_view rest) {
  // The count comes first, then one entry for each tip. "1 10 0 24 24 4:Back" gives a count of 1,
  // the rectangle 10, 0, 24, 24 and four bytes of text. As the length is stated, the text may
  // itself contain spaces and colons.
  const std::size_t countEnd = rest.find(' ');
  const auto count = parseU32(rest.substr(0, countEnd), 0, kMaxTooltips);
  if (!count) return std::nullopt;
  Tooltips tips;
  // The space after the count is kept, so that the first entry starts with one just like those
  // that follow. Without any entries the rest is empty, and "0" alone gives an empty list.
  rest = countEnd == std::string_view::npos ? std::string_view() : rest.substr(countEnd);
  for (std::uint32_t i = 0; i < *count; ++i) {
    // " <x> <y> <w> <h> <bytes>:" then exactly that many bytes of text.
    if (!rest.starts_with(' ')) return std::nullopt;
    // The numbers contain no colon, so the first one ends them even if the text has more.
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto words = splitWords(rest.substr(1, colon - 1));
    if (!words || words->size() != 5) return std::nullopt;
    const auto rect = parseRect(*words, 0);
    const auto bytes = parseDecimal((*words)[4], 0, kMaxTitleBarMessageBytes);
    // The stated length is compared with what is left after the colon, rather than added to the
    // position, so it cannot run past the datagram.
    if (!rect || !bytes || rest.size() - colon - 1 < *bytes) return std::nullopt;
    const std::string_view text = rest.substr(colon + 1, *bytes);
    // This also catches a length that ends in the middle of a character.
    if (!isPlainText(text)) return std::nullopt;
    tips.areas.push_back(TooltipArea{*rect, std::string(text)});
    rest = rest.substr(colon + 1 + *bytes);
  }
  // Bytes beyond the last counted entry make the whole message invalid.
  if (!rest.empty()) return std::nullopt;
  return tips;
}

bool isPlugId(std::string_view id) {
  if (id.empty() || id.size() > kMaxAccessibleIdBytes) return false;
  // Printable ASCII without the space. Bytes from 0x80 up fail whichever way char is signed: as
  // negative values they are below the space, as positive ones above 0x7f.
  return std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

struct PointerWord {
  PointerKind kind;
  std::string_view word;
};
// As with the other tables, both directions of the protocol code read these rows;
// encodeWindowMessage would write an empty word for a kind without one.
constexpr PointerWord kPointerWords[] = {
    {PointerKind::Enter, "enter"},     {PointerKind::Leave, "leave"},
    {PointerKind::Motion, "motion"},   {PointerKind::Press, "press"},
    {PointerKind::Release, "release"},
};

struct FocusWord {
  FocusInput focus;
  std::string_view word;
};
constexpr FocusWord kFocusWords[] = {
    {FocusInput::First, "first"}, {FocusInput::Last, "last"}, {FocusInput::Away, "away"},
    {FocusInput::In, "in"},       {FocusInput::Out, "out"},
};

}  // namespace

std::optional<std::int64_t> parseSignedDecimal(std::string_view text, std::int64_t min,
                                               std::int64_t max) {
  const bool negative = text.starts_with('-');
  // The magnitude is capped at INT64_MAX, so negating it cannot overflow; INT64_MIN itself is thus
  // not accepted. A lone "-" or a second sign fails in parseDecimal.
  const auto magnitude = parseDecimal(negative ? text.substr(1) : text, 0, INT64_MAX);
  // "-0" is refused, so that zero too has only one spelling.
  if (!magnitude || (negative && *magnitude == 0)) return std::nullopt;
  const auto value =
      negative ? -static_cast<std::int64_t>(*magnitude) : static_cast<std::int64_t>(*magnitude);
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<BarMessage> parseBarMessage(std::string_view datagram) {
  if (datagram.size() > kMaxTitleBarMessageBytes) return std::nullopt;
  // Commands are compared with the whole datagram, so "reload" matches but "reload now" goes on to
  // the prefixes and is refused in the end.
  for (const auto& [command, word] : kCommandWords) {
    if (datagram == word) return BarMessage{command};
  }
  if (datagram.starts_with(kBufferPrefix)) {
    // When the fields are bad, control leaves this chain, finds neither "move " nor "menu " below
    // and reaches the final nullopt. The other branches fail in the same way.
    if (auto offer = parseBufferOffer(datagram.substr(kBufferPrefix.size()))) return *offer;
  } else if (datagram.starts_with(kFramePrefix)) {
    if (auto frame = parseFrame(datagram.substr(kFramePrefix.size()))) return *frame;
  } else if (datagram.starts_with(kFocusOutPrefix)) {
    const std::string_view end = datagram.substr(kFocusOutPrefix.size());
    if (end == "next") return FocusLeft::Next;
    if (end == "prev") return FocusLeft::Previous;
  } else if (datagram.starts_with(kTipsPrefix)) {
    if (auto tips = parseTooltips(datagram.substr(kTipsPrefix.size()))) return *tips;
  } else if (datagram.starts_with(kAccessiblePrefix)) {
    const std::string_view id = datagram.substr(kAccessiblePrefix.size());
    if (isPlugId(id)) return AccessibleReady{std::string(id)};
  }
  // Both presses have the same fields and differ only in the prefix, which decides the kind.
  for (const auto& [kind, prefix] : {std::pair{WindowPress::Kind::Move, kMovePrefix},
                                     std::pair{WindowPress::Kind::Menu, kMenuPrefix}}) {
    if (!datagram.starts_with(prefix)) continue;
    if (const auto press = parseWindowPress(kind, datagram.substr(prefix.size()))) {
      return BarMessage{*press};
    }
  }
  return std::nullopt;
}

bool carriesDescriptor(const BarMessage& message) {
  // The offer's text only describes the buffer; the memory comes as the descriptor, and
  // ReceivedBuffers::take refuses an offer without one.
  return std::holds_alternative<BufferOffer>(message);
}

std::string encodeBarMessage(const BarMessage& message) {
  if (const auto* offer = std::get_if<BufferOffer>(&message)) {
    return std::string(kBufferPrefix) + std::to_string(offer->id) + ' ' +
           std::to_string(offer->width) + ' ' + std::to_string(offer->height) + ' ' +
           std::to_string(offer->stride) + ' ' + std::to_string(offer->scale);
  }
  if (const auto* frame = std::get_if<FrameReady>(&message)) {
    std::string out = std::string(kFramePrefix) + std::to_string(frame->id);
    // Without damage the text would be just "frame 7", which parseFrame refuses, so a frame has to
    // name between one rectangle and kMaxDamageRects.
    for (const PixelRect& rect : frame->damage) appendRect(out, rect);
    return out;
  }
  if (const auto* left = std::get_if<FocusLeft>(&message)) {
    return std::string(kFocusOutPrefix) + (*left == FocusLeft::Next ? "next" : "prev");
  }
  if (const auto* tips = std::get_if<Tooltips>(&message)) {
    std::string out = std::string(kTipsPrefix) + std::to_string(tips->areas.size());
    for (const TooltipArea& tip : tips->areas) {
      appendRect(out, tip.area);
      // The length counts bytes, not characters: a two-byte letter counts as 2. The text goes out
      // as it is, so the caller must supply valid UTF-8 without NUL and keep the whole message
      // within kMaxTitleBarMessageBytes.
      out += ' ' + std::to_string(tip.text.size()) + ':' + tip.text;
    }
    return out;
  }
  if (const auto* accessible = std::get_if<AccessibleReady>(&message)) {
    return std::string(kAccessiblePrefix) + accessible->plugId;
  }
  if (const auto* press = std::get_if<WindowPress>(&message)) {
    std::string text(press->kind == WindowPress::Kind::Move ? kMovePrefix : kMenuPrefix);
    // The braces widen signed and unsigned fields to one type. The order is the one
    // parseWindowPress reads: button 1 at 640, 12 and time 5000 becomes "move 1 640 12 5000",
    // after the last space is popped.
    for (const std::int64_t field : {std::int64_t{press->button}, std::int64_t{press->xRoot},
                                     std::int64_t{press->yRoot}, std::int64_t{press->time}}) {
      text += std::to_string(field);
      text.push_back(' ');
    }
    text.pop_back();
    return text;
  }
  // Every other kind must have returned by now: a new alternative of BarMessage without its own
  // branch would make this throw std::bad_variant_access.
  const auto command = std::get<BarCommand>(message);
  for (const auto& entry : kCommandWords) {
    if (entry.command == command) return std::string(entry.word);
  }
  return {};
}

std::optional<WindowMessage> parseWindowMessage(std::string_view datagram) {
  if (datagram.size() > kMaxTitleBarMessageBytes) return std::nullopt;
  const auto words = splitWords(datagram);
  if (!words) return std::nullopt;
  const std::string_view verb = words->front();
  // The count includes the verb, so "size" with its three numbers makes four words. A known verb
  // with another count matches no branch and is refused.
  const std::size_t count = words->size();
  const auto& w = *words;
  if (verb == "size" && count == 4) {
    const auto width = parseU32(w[1], 1, kMaxBarWidth);
    const auto height = parseU32(w[2], 1, kMaxTitleBarHeight);
    const auto scale = parseU32(w[3], 1, kMaxBarScale);
    if (width && height && scale) return BandSize{*width, *height, *scale};
  } else if (verb == "place" && count == 3) {
    const auto x = parseCoordinate(w[1]);
    const auto y = parseCoordinate(w[2]);
    // This tests that both numbers were parsed, not their values: "place 0 0" is valid.
    if (x && y) return BandPlace{*x, *y};
  } else if (verb == "release" && count == 2) {
    if (const auto id = parseU32(w[1])) return BufferRelease{*id};
  } else if (verb == "pointer" && count == 7) {
    const auto kind = std::find_if(std::begin(kPointerWords), std::end(kPointerWords),
                                   [&](const PointerWord& entry) { return entry.word == w[1]; });
    const auto x = parseCoordinate(w[2]);
    const auto y = parseCoordinate(w[3]);
    // All kinds carry the same five numbers. Button 0 is allowed here, whereas parseWindowPress
    // asks for at least 1.
    const auto button = parseU32(w[4], 0, 255);
    const auto state = parseU32(w[5]);
    const auto time = parseU32(w[6]);
    if (kind != std::end(kPointerWords) && x && y && button && state && time) {
      return PointerInput{kind->kind, *x, *y, *button, *state, *time};
    }
  } else if (verb == "key" && count == 7 && (w[1] == "press" || w[1] == "release")) {
    const auto keyval = parseU32(w[2]);
    // The keycode is limited to 16 bits and the group to 8, the widths they have in GDK's key
    // event.
    const auto keycode = parseU32(w[3], 0, 65535);
    const auto state = parseU32(w[4]);
    const auto group = parseU32(w[5], 0, 255);
    const auto time = parseU32(w[6]);
    if (keyval && keycode && state && group && time) {
      return KeyInput{w[1] == "press", *keyval, *keycode, *state, *group, *time};
    }
  } else if (verb == "focus" && count == 2) {
    for (const auto& [focus, word] : kFocusWords) {
      if (w[1] == word) return focus;
    }
  }
  return std::nullopt;
}

std::string encodeWindowMessage(const WindowMessage& message) {
  // Each number brings its own leading space, so the pieces join without further separators: a
  // band of 800 by 40 at scale 2 becomes "size 800 40 2".
  const auto number = [](auto value) { return ' ' + std::to_string(value); };
  if (const auto* size = std::get_if<BandSize>(&message)) {
    return "size" + number(size->width) + number(size->height) + number(size->scale);
  }
  if (const auto* place = std::get_if<BandPlace>(&message)) {
    return "place" + number(place->x) + number(place->y);
  }
  if (const auto* release = std::get_if<BufferRelease>(&message)) {
    return "release" + number(release->id);
  }
  if (const auto* pointer = std::get_if<PointerInput>(&message)) {
    std::string word;
    for (const auto& entry : kPointerWords) {
      if (entry.kind == pointer->kind) word = entry.word;
    }
    return "pointer " + word + number(pointer->x) + number(pointer->y) + number(pointer->button) +
           number(pointer->state) + number(pointer->time);
  }
  if (const auto* key = std::get_if<KeyInput>(&message)) {
    return std::string("key ") + (key->press ? "press" : "release") + number(key->keyval) +
           number(key->keycode) + number(key->state) + number(key->group) + number(key->time);
  }
  // The last alternative is taken without a test; a WindowMessage kind lacking a branch above
  // would throw here.
  const auto focus = std::get<FocusInput>(message);
  for (const auto& entry : kFocusWords) {
    if (entry.focus == focus) return "focus " + std::string(entry.word);
  }
  return {};
}

std::optional<TitleBarState> parseStateMessage(std::string_view datagram) {
  // "state " then three flags, each followed by one space, then the title.
  constexpr std::size_t kTitleStart = kStatePrefix.size() + 6;
  if (datagram.size() > kMaxTitleBarMessageBytes || datagram.size() < kTitleStart ||
      !datagram.starts_with(kStatePrefix)) {
    return std::nullopt;
  }
  // In "state 1 0 1 News" the prefix takes 6 bytes and "1 0 1 " the next 6, so the title starts at
  // byte 12. The size check above makes these positions readable and still allows an empty title.
  const std::string_view flags = datagram.substr(kStatePrefix.size(), 6);
  if (flags[1] != ' ' || flags[3] != ' ' || flags[5] != ' ') return std::nullopt;
  const auto back = parseFlag(flags[0]);
  const auto forward = parseFlag(flags[2]);
  const auto loading = parseFlag(flags[4]);
  if (!back || !forward || !loading) return std::nullopt;
  // Everything that remains is the title, spaces included, which is why it comes last.
  const std::string_view title = datagram.substr(kTitleStart);
  if (title.find('\0') != std::string_view::npos || !isValidUtf8(title)) return std::nullopt;
  return TitleBarState{*back, *forward, *loading, std::string(title)};
}

std::string encodeStateMessage(const TitleBarState& state) {
  std::string message(kStatePrefix);
  for (const bool flag : {state.canGoBack, state.canGoForward, state.loading}) {
    message.push_back(flag ? '1' : '0');
    message.push_back(' ');
  }
  // Invalid bytes, NUL among them, become replacement characters.
  const std::string title = validUtf8(state.title);
  // The title is repaired first and cut second, because the repair can lengthen it. The result
  // never exceeds the limit that parseStateMessage checks.
  message.append(cutAtCharacter(title, kMaxTitleBarMessageBytes - message.size()));
  return message;
}

std::optional<bool> parseMaximizedMessage(std::string_view datagram) {
  // The length must match exactly, 10 bytes of prefix and one flag, so unlike progress and zoom
  // this message takes no additional fields.
  if (datagram.size() != kMaximizedPrefix.size() + 1 || !datagram.starts_with(kMaximizedPrefix)) {
    return std::nullopt;
  }
  return parseFlag(datagram.back());
}

std::string encodeMaximizedMessage(bool maximized) {
  return std::string(kMaximizedPrefix) + (maximized ? '1' : '0');
}

std::optional<std::uint32_t> parseProgressMessage(std::string_view datagram) {
  if (datagram.size() > kMaxTitleBarMessageBytes || !datagram.starts_with(kProgressPrefix)) {
    return std::nullopt;
  }
  std::string_view number = datagram.substr(kProgressPrefix.size());
  // Fields a later version adds follow after one more space.
  number = number.substr(0, number.find(' '));
  const auto perMille = parseDecimal(number, 0, kFullProgress);
  if (!perMille) return std::nullopt;
  return static_cast<std::uint32_t>(*perMille);
}

std::string encodeProgressMessage(std::uint32_t perMille) {
  // Values above full are capped, since parseProgressMessage would refuse them.
  return std::string(kProgressPrefix) + std::to_string(std::min(perMille, kFullProgress));
}

std::optional<std::uint32_t> parseZoomMessage(std::string_view datagram) {
  if (datagram.size() > kMaxTitleBarMessageBytes || !datagram.starts_with(kZoomPrefix)) {
    return std::nullopt;
  }
  std::string_view number = datagram.substr(kZoomPrefix.size());
  // As in the progress message, further fields are ignored: "zoom 125 x" gives 125.
  number = number.substr(0, number.find(' '));
  const auto percent = parseDecimal(number, 1, kMaxZoomPercent);
  if (!percent) return std::nullopt;
  return static_cast<std::uint32_t>(*percent);
}

std::string encodeZoomMessage(std::uint32_t percent) {
  // The lower bound is 1, because the parser refuses 0 per cent.
  return std::string(kZoomPrefix) +
         std::to_string(std::clamp<std::uint32_t>(percent, 1, kMaxZoomPercent));
}

std::optional<SiteIdentity> parseSiteMessage(std::string_view datagram) {
  if (datagram.size() > kMaxTitleBarMessageBytes || !datagram.starts_with(kSitePrefix)) {
    return std::nullopt;
  }
  std::string_view rest = datagram.substr(kSitePrefix.size());
  // Cut by hand rather than with splitWords, because host and address may be empty and the address
  // may contain spaces. "site none" followed by two spaces is valid and gives both fields empty.
  const std::size_t wordEnd = rest.find(' ');
  if (wordEnd == std::string_view::npos) return std::nullopt;
  const std::string_view word = rest.substr(0, wordEnd);
  const auto known = std::find_if(std::begin(kSecurityWords), std::end(kSecurityWords),
                                  [&](const SecurityWord& entry) { return entry.word == word; });
  if (known == std::end(kSecurityWords)) return std::nullopt;
  rest = rest.substr(wordEnd + 1);
  const std::size_t hostEnd = rest.find(' ');
  if (hostEnd == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, hostEnd);
  const std::string_view address = rest.substr(hostEnd + 1);
  if (host.size() > kMaxHostBytes || !isPlainText(host) || !isPlainText(address)) {
    return std::nullopt;
  }
  return SiteIdentity{known->security, std::string(host), std::string(address)};
}

std::string encodeSiteMessage(const SiteIdentity& site) {
  std::string message(kSitePrefix);
  for (const auto& entry : kSecurityWords) {
    if (entry.security == site.security) message.append(entry.word);
  }
  message.push_back(' ');
  std::string host = validUtf8(site.host);
  // A space would end the host early and push its remainder into the address, so "a b" is sent as
  // "a%20b". The replacement contains no space, so searching again from the same position moves
  // on.
  for (std::size_t at = host.find(' '); at != std::string::npos; at = host.find(' ', at)) {
    host.replace(at, 1, "%20");
  }
  // Measured after the replacements, which add two bytes each. An over-long host is dropped
  // instead of cut, as a shortened one would name a different host.
  if (host.size() > kMaxHostBytes) host.clear();  // not a real one
  message.append(host);
  message.push_back(' ');
  const std::string address = validUtf8(site.address);
  // The address gets whatever room is left. The subtraction relies on the host's limit above,
  // which keeps the message short enough not to wrap it.
  message.append(cutAtCharacter(address, kMaxTitleBarMessageBytes - message.size()));
  return message;
}

}  // namespace tallowmere
