#pragma once

#include <string>
#include <string_view>

#include "core/async/task.hpp"
#include "core/facilities/clock.hpp"
#include "core/facilities/file_system.hpp"
#include "core/facilities/log.hpp"
#include "core/facilities/web_view_facility.hpp"

namespace tallowmere {

// The folder under the user's documents that every web-view window's engine stores its data in.
inline constexpr std::string_view kWebDataFolderName = "Tallowmere WebView Data";

inline constexpr int kDeleteAttempts = 5;

// Clears what the engine keeps, then deletes the data folder, retrying a failed deletion.
// Fails, naming the folder, when every attempt failed, and at once, deleting nothing, when the
// folder's path holds a symbolic link or something else that is not a folder.
Task<void> clearAllWebData(WebViewFacility& webViews, FileSystem& files, Clock& clock, Log& log,
                           std::string dataFolder);

}  // namespace tallowmere
