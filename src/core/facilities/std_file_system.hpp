#pragma once

#include "core/facilities/file_system.hpp"

namespace tallowmere {

// Removes folders inline, on the caller's thread: the answer is ready when the call returns.
// For tests; the program removes on a worker thread.
class StdFileSystem final : public FileSystem {
 public:
  PathKind inspect(const std::filesystem::path& path) override;
  Future<void> removeFolder(const std::filesystem::path& path) override;
};

}  // namespace tallowmere
