#include "platform/webkit/download_file_name.hpp"

#include <cstddef>

namespace tallowmere {

namespace {

constexpr std::string_view kFallbackName = "download";
// The longest name most file systems take, in bytes.
constexpr std::size_t kMaxNameBytes = 255;

// The length of the valid UTF-8 sequence at the start of text, or 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t point = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    point = (point << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid =
      point >= kSmallest[length] && point <= 0x10FFFF && !(point >= 0xD800 && point <= 0xDFFF);
  return valid ? length : 0;
}

bool isControl(std::string_view character) {
  const auto first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return first < 0x20 || first == 0x7F;
  // C1 controls, U+0080 to U+009F.
  return character.size() == 2 && first == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
}

}  // namespace

std::string downloadFileName(std::string_view suggested) {
  const std::size_t lastSeparator = suggested.find_last_of("/\\");
  if (lastSeparator != std::string_view::npos) suggested.remove_prefix(lastSeparator + 1);

  std::string name;
  while (!suggested.empty()) {
    const std::size_t length = utf8SequenceLength(suggested);
    if (length == 0) {
      suggested.remove_prefix(1);
      continue;
    }
    const std::string_view character = suggested.substr(0, length);
    suggested.remove_prefix(length);
    if (isControl(character)) continue;
    // Leading dots would hide the file; leading spaces only disguise it.
    if (name.empty() && (character == "." || character == " ")) continue;
    if (name.size() + length > kMaxNameBytes) break;
    name += character;
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? std::string(kFallbackName) : name;
}

}  // namespace tallowmere
