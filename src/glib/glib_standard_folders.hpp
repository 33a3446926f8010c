#pragma once

#include "core/facilities/standard_folders.hpp"

namespace tallowmere {

// The XDG documents folder; where none is configured, the home folder, as xdg-user-dirs does.
class GlibStandardFolders final : public StandardFolders {
 public:
  std::optional<std::filesystem::path> documentsFolder() override;
};

}  // namespace tallowmere
