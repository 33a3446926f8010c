/*
 * Creates sealed shared memory for the drawing side and, for the receiving side, checks and maps
 * the memory that arrives. makeSharedPixels sizes a memfd, seals it and maps it writable;
 * ReceivedBuffers::take verifies seals and size before it maps the same memory read-only and files
 * it under the offer's id. check and find look buffers up by that id, so a frame passes only while
 * its buffer is held.
 */
#include "titlebar/protocol/frame_buffers.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace tallowmere {
namespace {

constexpr unsigned kRequiredSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

}  // namespace

Mapping::Mapping(Mapping&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

Mapping& Mapping::operator=(Mapping&& other) noexcept {
  if (this != &other) {
    if (address_ != nullptr) ::munmap(address_, bytes_);
    address_ = std::exchange(other.address_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

Mapping::~Mapping() {
  if (address_ != nullptr) ::munmap(address_, bytes_);
}

std::optional<SharedPixels> makeSharedPixels(std::size_t bytes) {
  // The order matters: ftruncate has to come before the seals, because F_SEAL_GROW would refuse it
  // afterwards.
  UniqueFd fd(::memfd_create("title-bar-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd.valid() || ::ftruncate(fd.get(), static_cast<off_t>(bytes)) != 0 ||
      ::fcntl(fd.get(), F_ADD_SEALS, kRequiredSeals) != 0) {
    return std::nullopt;
  }
  void* address = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (address == MAP_FAILED) return std::nullopt;
  return SharedPixels{std::move(fd), Mapping(address, bytes)};
}

std::string ReceivedBuffers::take(const BufferOffer& offer, UniqueFd fd) {
  if (!fd.valid()) return "a buffer without its descriptor";
  const int seals = ::fcntl(fd.get(), F_GET_SEALS);
  if (seals < 0) return "a buffer that is not sealable memory";
  if ((static_cast<unsigned>(seals) & kRequiredSeals) != kRequiredSeals) {
    return "an unsealed buffer";
  }
  // Widened before multiplying, so that the product is computed in std::size_t.
  const std::size_t needed = static_cast<std::size_t>(offer.stride) * offer.height;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || status.st_size < 0 ||
      static_cast<std::size_t>(status.st_size) < needed) {
    return "a buffer shorter than its picture";
  }
  void* address = ::mmap(nullptr, needed, PROT_READ, MAP_SHARED, fd.get(), 0);
  if (address == MAP_FAILED) return "a buffer that cannot be mapped";
  Held held{offer, Mapping(address, needed)};
  // The same id goes first, so a replacement never pushes out another buffer. With 1, 2 and 3
  // held, taking 2 leaves 1, 3, 2, while taking 4 drops 1. Both steps invalidate pointers that
  // find gave out.
  std::erase_if(held_, [&](const Held& old) { return old.offer.id == offer.id; });
  if (held_.size() >= kMaxHeldBuffers) held_.erase(held_.begin());
  held_.push_back(std::move(held));
  return {};
}

std::string ReceivedBuffers::check(const FrameReady& frame) const {
  const Held* held = find(frame.id);
  if (held == nullptr) return "a frame of an unknown buffer";
  for (const PixelRect& rect : frame.damage) {
    if (rect.x < 0 || rect.y < 0 ||
        static_cast<std::int64_t>(rect.x) + rect.width > held->offer.width ||
        static_cast<std::int64_t>(rect.y) + rect.height > held->offer.height) {
      return "damage outside its buffer";
    }
  }
  return {};
}

const ReceivedBuffers::Held* ReceivedBuffers::find(std::uint32_t id) const {
  const auto found = std::find_if(held_.begin(), held_.end(),
                                  [&](const Held& held) { return held.offer.id == id; });
  return found == held_.end() ? nullptr : &*found;
}

}  // namespace tallowmere
