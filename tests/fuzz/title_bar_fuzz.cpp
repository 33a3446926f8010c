// libFuzzer target for everything an instance reads from outside: its argument list (with the
// descriptor checks) and the datagrams of both ends of the channel, the checks of a frame's
// damage against its buffer among them.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "titlebar/protocol/frame_buffers.hpp"
#include "titlebar/protocol/title_bar_protocol.hpp"
#include "titlebar/protocol/title_bar_request.hpp"

namespace {

using namespace tallowmere;

void require(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> splitOnNul(std::string_view input) {
  std::vector<std::string> args;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = input.find('\0', start);
    args.emplace_back(input.substr(start, end - start));
    if (end == std::string_view::npos) return args;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Whatever is accepted is in its one canonical form.
  if (const auto message = parseBarMessage(input)) {
    require(encodeBarMessage(*message) == input);
    // A frame the window takes damages only its buffer.
    if (const auto* frame = std::get_if<FrameReady>(&*message)) {
      static ReceivedBuffers buffers = [] {
        ReceivedBuffers held;
        auto shared = makeSharedPixels(16 * 4 * 8);
        if (shared) held.take(BufferOffer{1, 16, 8, 64, 1}, std::move(shared->fd));
        return held;
      }();
      if (buffers.check(*frame).empty()) {
        require(frame->id == 1);
        for (const PixelRect& rect : frame->damage) {
          require(rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= 16 &&
                  rect.y + rect.height <= 8);
        }
      }
    }
  }
  if (const auto message = parseWindowMessage(input)) {
    require(encodeWindowMessage(*message) == input);
  }
  if (const auto state = parseStateMessage(input)) require(encodeStateMessage(*state) == input);
  if (const auto site = parseSiteMessage(input)) require(encodeSiteMessage(*site) == input);
  // A zoom level is in range, and the window sends it so that the bar reads it back.
  if (const auto zoom = parseZoomMessage(input)) {
    require(*zoom >= 1 && *zoom <= kMaxZoomPercent);
    require(parseZoomMessage(encodeZoomMessage(*zoom)) == zoom);
  }
  if (const auto maximized = parseMaximizedMessage(input)) {
    require(encodeMaximizedMessage(*maximized) == input);
  }
  // Whatever title the page has, the window sends a state the bar accepts.
  require(parseStateMessage(encodeStateMessage(TitleBarState{size % 2 == 0, size % 3 == 0,
                                                             size % 5 == 0, std::string(input)}))
              .has_value());
  // Whatever address and host the page has, the window sends a site the bar accepts.
  const std::string_view half = input.substr(0, size / 2);
  require(parseSiteMessage(encodeSiteMessage(SiteIdentity{SiteSecurity::Secure, std::string(half),
                                                          std::string(input.substr(half.size()))}))
              .has_value());

  const auto args = splitOnNul(input);
  if (const auto request = parseTitleBarArgs(args)) require(titleBarArgs(*request) == args);
  // The descriptor checks only look: any number is safe to ask about.
  if (const auto request = recogniseTitleBarRequest(args, ::getppid())) {
    require(parseTitleBarArgs(args) == request);
  }
  return 0;
}
