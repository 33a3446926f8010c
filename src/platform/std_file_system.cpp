#include "platform/std_file_system.hpp"

namespace tallowmere {

bool StdFileSystem::folderExists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::symlink_status(path, error));
}

void StdFileSystem::removeFolder(const std::filesystem::path& path) {
  // remove_all removes symbolic links themselves and never what they point to.
  std::filesystem::remove_all(path);
}

}  // namespace tallowmere
