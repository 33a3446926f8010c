/*
 * Finds the user's documents folder, else the home folder, else nothing. An empty string from GLib
 * counts as unset.
 */
#include "glib/glib_standard_folders.hpp"

#include <glib.h>

namespace tallowmere {

std::optional<std::filesystem::path> GlibStandardFolders::documentsFolder() {
  if (const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) {
    if (*documents != '\0') return std::filesystem::path(documents);
  }
  if (const gchar* home = g_get_home_dir(); home != nullptr && *home != '\0') {
    return std::filesystem::path(home);
  }
  return std::nullopt;
}

}  // namespace tallowmere
