#pragma once

#include <string>

#include "core/facilities/file_system.hpp"

namespace tallowmere::testing {

// A folder that is always there and never goes: each removal fails with "busy #<attempt>".
class ResistingFileSystem final : public FileSystem {
 public:
  PathKind inspect(const std::filesystem::path&) override { return PathKind::Folder; }
  Future<void> removeFolder(const std::filesystem::path&) override {
    return failedFuture<void>("busy #" + std::to_string(++attempts_));
  }
  int attempts() const { return attempts_; }

 private:
  int attempts_ = 0;
};

}  // namespace tallowmere::testing
