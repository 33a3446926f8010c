#pragma once

#include <glib.h>

#include <string>

namespace tallowmere {

enum class LoadFailure {
  UntrustedCertificate,
  Unreachable,
  UnknownHost,
  Other,
  PageCrashed,
  PageOutOfMemory,
  PageStoppedAnswering,
};

// Which failure a load's error is; the resolver's own text is not for the user.
LoadFailure loadFailureOf(const GError* error);

// Our own page for a load that failed: what went wrong in plain words, the host, and how to
// try again. It follows the desktop's light or dark style.
std::string failurePage(LoadFailure failure, const std::string& host, const std::string& detail);

}  // namespace tallowmere
