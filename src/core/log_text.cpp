#include "core/log_text.hpp"

#include <cstdint>

namespace tallowmere {

namespace {

void appendEscaped(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xf];
}

// The length of the well-formed UTF-8 sequence at the start of text, or 0.
std::size_t sequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t least = 0;
  std::uint32_t code = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    least = 0x80;
    code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    least = 0x800;
    code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    least = 0x10000;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3f);
  }
  // Overlong forms, surrogates and code points past Unicode are not UTF-8.
  if (code < least || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return 0;
  return length;
}

}  // namespace

std::string untrustedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x80) {
      if (lead < 0x20 || lead == 0x7f) {
        appendEscaped(out, lead);
      } else {
        out += static_cast<char>(lead);
      }
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = sequenceLength(text);
    if (length == 0) {
      appendEscaped(out, lead);
      text.remove_prefix(1);
      continue;
    }
    // U+0080 to U+009F, the C1 controls (CSI among them), and the line and paragraph
    // separators, which some readers take for line breaks.
    const auto second = static_cast<unsigned char>(text[1]);
    const bool control =
        (lead == 0xc2 && second < 0xa0) || (lead == 0xe2 && second == 0x80 &&
                                            (static_cast<unsigned char>(text[2]) == 0xa8 ||
                                             static_cast<unsigned char>(text[2]) == 0xa9));
    for (std::size_t i = 0; i < length; ++i) {
      if (control) {
        appendEscaped(out, static_cast<unsigned char>(text[i]));
      } else {
        out += text[i];
      }
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace tallowmere
