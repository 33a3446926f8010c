/*
 * Adapts the shared folder-tree functions to the FileSystem interface, turning what a removal
 * throws into a failed future.
 */
#include "core/facilities/std_file_system.hpp"

#include <exception>

#include "core/facilities/folder_tree_removal.hpp"

namespace tallowmere {

PathKind StdFileSystem::inspect(const std::filesystem::path& path) {
  return inspectPath(path);
}

Future<void> StdFileSystem::removeFolder(const std::filesystem::path& path) {
  try {
    removeFolderTree(path);
  } catch (...) {
    // Refusals thrown before any deletion arrive this way too.
    return Future<void>::failed(std::current_exception());
  }
  return Future<void>::ready();
}

}  // namespace tallowmere
