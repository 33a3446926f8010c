#pragma once

#include <filesystem>

namespace tallowmere {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // True for a folder, not following a symbolic link at the path itself.
  virtual bool folderExists(const std::filesystem::path& path) = 0;
  // Deletes the folder with everything in it, never following symbolic links.
  // Throws std::filesystem::filesystem_error (or another std::exception) on failure.
  virtual void removeFolder(const std::filesystem::path& path) = 0;
};

}  // namespace tallowmere
