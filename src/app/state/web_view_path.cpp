/*
 * Appends the web data folder's name to the user's documents folder, and throws where that folder
 * is unknown or relative, so a caller gets an absolute path or an exception.
 */
#include <stdexcept>

#include "app/state/my_app_state.hpp"
#include "app/state/web_data_folder.hpp"

namespace tallowmere {

Task<std::string> MyAppState::_getWebViewPath() {
  const std::optional<std::filesystem::path> documents = facilities_.folders.documentsFolder();
  if (!documents) throw std::runtime_error("Unable to get application documents directory");
  if (!documents->is_absolute()) {
    throw std::runtime_error("Unable to get application documents directory: '" +
                             documents->string() + "' is not an absolute path");
  }
  co_return (*documents / kWebDataFolderName).string();
}

}  // namespace tallowmere
