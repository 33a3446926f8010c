#pragma once

#include <filesystem>
#include <optional>

namespace tallowmere {

class StandardFolders {
 public:
  virtual ~StandardFolders() = default;
  // The user's documents folder, or nothing when it cannot be determined.
  virtual std::optional<std::filesystem::path> documentsFolder() = 0;
};

}  // namespace tallowmere
