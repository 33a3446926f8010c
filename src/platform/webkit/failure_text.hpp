#pragma once

#include <string>

namespace tallowmere {

enum class LoadFailure {
  UntrustedCertificate,
  Unreachable,
  Other,
  PageCrashed,
  PageOutOfMemory,
  PageStoppedAnswering,
};

// Our own page for a load that failed: what went wrong in plain words, the host, and how to
// try again. It follows the desktop's light or dark style.
std::string failurePage(LoadFailure failure, const std::string& host, const std::string& detail);

}  // namespace tallowmere
