/*
 * Answers the FileSystem calls from the real disk through the std::filesystem library.
 */
#pragma once

#include "platform/file_system.hpp"

namespace tallowmere {

class StdFileSystem final : public FileSystem {
 public:
  bool folderExists(const std::filesystem::path& path) override;
  void removeFolder(const std::filesystem::path& path) override;
};

}  // namespace tallowmere
