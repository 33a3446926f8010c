#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/unique_fd.hpp"
#include "titlebar/protocol/title_bar_protocol.hpp"

namespace tallowmere {

// A shared mapping, unmapped when dropped.
class Mapping {
 public:
  Mapping() = default;
  Mapping(void* address, std::size_t bytes) : address_(address), bytes_(bytes) {}
  Mapping(Mapping&& other) noexcept;
  Mapping& operator=(Mapping&& other) noexcept;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping();

  unsigned char* data() const { return static_cast<unsigned char*>(address_); }
  std::size_t size() const { return bytes_; }

 private:
  void* address_ = nullptr;
  std::size_t bytes_ = 0;
};

// The bar's side: a memfd that can neither shrink nor grow nor take other seals, so that the
// window may map it without fear of a fault; the bar keeps writing into it.
struct SharedPixels {
  UniqueFd fd;
  Mapping pixels;
};
// Nothing when the system gives no such memory.
std::optional<SharedPixels> makeSharedPixels(std::size_t bytes);

inline constexpr std::size_t kMaxHeldBuffers = 3;

// The window's side: the buffers the bar offered, checked and mapped read-only. Each method
// that can refuse returns why, or an empty string.
class ReceivedBuffers {
 public:
  struct Held {
    BufferOffer offer;
    Mapping pixels;
  };

  // A buffer whose id is held already replaces it; beyond kMaxHeldBuffers the oldest goes.
  std::string take(const BufferOffer& offer, UniqueFd fd);
  std::string check(const FrameReady& frame) const;
  const Held* find(std::uint32_t id) const;
  std::size_t count() const { return held_.size(); }
  void clear() { held_.clear(); }

 private:
  std::vector<Held> held_;
};

}  // namespace tallowmere
