#pragma once

#include <filesystem>

#include "core/facilities/file_system.hpp"

namespace tallowmere {

// What is at the path, without following a symbolic link there. A path that cannot be looked
// at for another reason counts as a folder, so that removing it reports the real cause.
PathKind inspectPath(const std::filesystem::path& path);

// Deletes the folder and everything in it; a folder that is not there is already deleted.
// Symbolic links are removed, never followed. File systems mounted inside are left alone, and
// the folder then stays with a failure naming them. Throws std::runtime_error with a readable
// reason naming the path concerned; a relative path, a symbolic link or something that is not
// a folder is refused before anything is deleted. Works through directory descriptors, a few
// at a time, so neither the depth of the tree nor the length of its paths limits it.
void removeFolderTree(const std::filesystem::path& folder);

}  // namespace tallowmere
