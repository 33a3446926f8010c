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

// A page that has ended, rather than one that never loaded: it is told over the view, so that
// the page's history stays as it was.
bool pageEnded(LoadFailure failure);

// What went wrong, in plain words.
struct FailureWording {
  std::string title;
  std::string explanation;
};
FailureWording failureWording(LoadFailure failure, const std::string& host);

// What a failure page offers the user: to load the address again, to go back where they came
// from, or nothing.
enum class FailureOffer { Reload, GoBack, Nothing };
FailureOffer failureOffer(LoadFailure failure, bool hasPageBefore);

// Our own page for a load that failed: what went wrong in plain words, the host, and what the
// user can do. It follows the desktop's light or dark style.
std::string failurePage(LoadFailure failure, const std::string& host, const std::string& detail,
                        FailureOffer offer, const std::string& address);

}  // namespace tallowmere
