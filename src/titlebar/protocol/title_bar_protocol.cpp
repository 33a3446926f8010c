#include "titlebar/protocol/title_bar_protocol.hpp"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "glib/g_text.hpp"

namespace tallowmere {
namespace {

constexpr std::string_view kStatePrefix = "state ";
constexpr std::string_view kPlugPrefix = "plug ";
constexpr std::string_view kProgressPrefix = "progress ";
constexpr std::string_view kSitePrefix = "site ";
constexpr std::string_view kZoomPrefix = "zoom ";
// Far beyond any real host name, and leaves the address room.
constexpr std::size_t kMaxHostBytes = 1024;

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
constexpr CommandWord kCommandWords[] = {
    {BarCommand::Back, "back"},
    {BarCommand::Forward, "forward"},
    {BarCommand::Reload, "reload"},
    {BarCommand::Stop, "stop"},
    {BarCommand::ZoomReset, "zoom-reset"},
};

std::optional<bool> parseFlag(char c) {
  if (c == '0') return false;
  if (c == '1') return true;
  return std::nullopt;
}

bool isValidUtf8(std::string_view text) {
  return g_utf8_validate_len(text.data(), text.size(), nullptr);
}

std::string validUtf8(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);
  const GText fixed(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return fixed.get();
}

// The longest prefix of valid UTF-8 that fits, so that no character is split.
std::string_view cutAtCharacter(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool isPlainText(std::string_view text) {
  return text.find('\0') == std::string_view::npos && isValidUtf8(text);
}

}  // namespace

std::optional<std::uint64_t> parseDecimal(std::string_view text, std::uint64_t min,
                                          std::uint64_t max) {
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

std::optional<BarMessage> parseBarMessage(std::string_view datagram) {
  for (const auto& [command, word] : kCommandWords) {
    if (datagram == word) return BarMessage{command};
  }
  if (datagram.starts_with(kPlugPrefix)) {
    const auto id = parseDecimal(datagram.substr(kPlugPrefix.size()), 1, UINT32_MAX);
    if (id) return BarMessage{PlugReady{static_cast<std::uint32_t>(*id)}};
  }
  return std::nullopt;
}

std::string encodeBarMessage(const BarMessage& message) {
  if (const auto* plug = std::get_if<PlugReady>(&message)) {
    return std::string(kPlugPrefix) + std::to_string(plug->windowId);
  }
  const auto command = std::get<BarCommand>(message);
  for (const auto& entry : kCommandWords) {
    if (entry.command == command) return std::string(entry.word);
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
  const std::string_view flags = datagram.substr(kStatePrefix.size(), 6);
  if (flags[1] != ' ' || flags[3] != ' ' || flags[5] != ' ') return std::nullopt;
  const auto back = parseFlag(flags[0]);
  const auto forward = parseFlag(flags[2]);
  const auto loading = parseFlag(flags[4]);
  if (!back || !forward || !loading) return std::nullopt;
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
  message.append(cutAtCharacter(title, kMaxTitleBarMessageBytes - message.size()));
  return message;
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
  return std::string(kProgressPrefix) + std::to_string(std::min(perMille, kFullProgress));
}

std::optional<std::uint32_t> parseZoomMessage(std::string_view datagram) {
  if (datagram.size() > kMaxTitleBarMessageBytes || !datagram.starts_with(kZoomPrefix)) {
    return std::nullopt;
  }
  std::string_view number = datagram.substr(kZoomPrefix.size());
  number = number.substr(0, number.find(' '));
  const auto percent = parseDecimal(number, 1, kMaxZoomPercent);
  if (!percent) return std::nullopt;
  return static_cast<std::uint32_t>(*percent);
}

std::string encodeZoomMessage(std::uint32_t percent) {
  return std::string(kZoomPrefix) +
         std::to_string(std::clamp<std::uint32_t>(percent, 1, kMaxZoomPercent));
}

std::optional<SiteIdentity> parseSiteMessage(std::string_view datagram) {
  if (datagram.size() > kMaxTitleBarMessageBytes || !datagram.starts_with(kSitePrefix)) {
    return std::nullopt;
  }
  std::string_view rest = datagram.substr(kSitePrefix.size());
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
  for (std::size_t at = host.find(' '); at != std::string::npos; at = host.find(' ', at)) {
    host.replace(at, 1, "%20");
  }
  if (host.size() > kMaxHostBytes) host.clear();  // not a real one
  message.append(host);
  message.push_back(' ');
  const std::string address = validUtf8(site.address);
  message.append(cutAtCharacter(address, kMaxTitleBarMessageBytes - message.size()));
  return message;
}

}  // namespace tallowmere
