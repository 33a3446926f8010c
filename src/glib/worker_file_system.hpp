#pragma once

#include "core/facilities/file_system.hpp"

namespace tallowmere {

// Removes folders on a GIO worker thread and answers on the main loop. A removal whose future
// is dropped still runs to its end; its answer is then dropped.
class WorkerFileSystem final : public FileSystem {
 public:
  PathKind inspect(const std::filesystem::path& path) override;
  Future<void> removeFolder(const std::filesystem::path& path) override;
};

}  // namespace tallowmere
