/*
 * Answers documentsFolder() with whatever the test last stored in documents, which is no folder
 * until it sets one.
 */
#pragma once

#include <filesystem>
#include <optional>

#include "core/facilities/standard_folders.hpp"

namespace tallowmere::testing {

class FakeStandardFolders final : public StandardFolders {
 public:
  std::optional<std::filesystem::path> documents;

  std::optional<std::filesystem::path> documentsFolder() override { return documents; }
};

}  // namespace tallowmere::testing
