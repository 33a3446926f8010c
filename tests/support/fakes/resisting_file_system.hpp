#pragma once

#include <stdexcept>
#include <string>

#include "platform/file_system.hpp"

namespace tallowmere::testing {

// A folder that is always there and never goes: each removal fails with "busy #<attempt>".
class ResistingFileSystem final : public FileSystem {
 public:
  bool folderExists(const std::filesystem::path&) override { return true; }
  void removeFolder(const std::filesystem::path&) override {
    throw std::runtime_error("busy #" + std::to_string(++attempts_));
  }
  int attempts() const { return attempts_; }

 private:
  int attempts_ = 0;
};

}  // namespace tallowmere::testing
