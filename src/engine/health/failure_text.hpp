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
FailureWording failureWording(LoadFailure failure);

// What a failure page offers the user: to load the address again, and to go back where they
// came from wherever there is a page to go back to.
struct FailureOffer {
  bool reload = false;
  bool goBack = false;
  bool operator==(const FailureOffer&) const = default;
};
FailureOffer failureOffer(LoadFailure failure, bool hasPageBefore);

// The icon theme's name of the picture that heads what is said of a failure, on our page as on
// the panel over an ended page.
const char* failureIconName(LoadFailure failure);

// What our page takes of the desktop, to look as the panel over an ended page does.
struct FailurePageLook {
  // The icon theme's picture, as a data: address of ours; none where empty.
  std::string iconUri;
  // The desktop's font (GTK's gtk-font-name): its family, and its size in points.
  std::string fontFamily;
  double fontPoints = 11;
};

// Our own page for a load that failed, of one design with the panel over an ended page: the
// icon, what went wrong in plain words, the host, and what the user can do. It follows the
// desktop's light or dark style and font.
std::string failurePage(LoadFailure failure, const std::string& host, const std::string& detail,
                        FailureOffer offer, const std::string& address,
                        const FailurePageLook& look = {});

}  // namespace tallowmere
