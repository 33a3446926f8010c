#pragma once

#include <filesystem>

#include "core/async/future.hpp"

namespace tallowmere {

// What is at a path, not following a symbolic link at the path itself.
enum class PathKind { Missing, Folder, NotAFolder };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual PathKind inspect(const std::filesystem::path& path) = 0;
  // Deletes the folder with everything in it, where it cannot hold up the user interface; the
  // answer comes on the main loop. Never follows symbolic links, never enters another file
  // system mounted inside, and refuses a relative path or one that is not a folder. Fails with
  // a std::exception whose text says why (naming a mount point it left alone).
  virtual Future<void> removeFolder(const std::filesystem::path& path) = 0;
};

}  // namespace tallowmere
