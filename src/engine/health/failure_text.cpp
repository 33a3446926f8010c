#include "engine/health/failure_text.hpp"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "glib/g_text.hpp"

namespace tallowmere {

namespace {

std::string escaped(const std::string& text) {
  return GText(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()))).get();
}

// A link to the address itself: the engine loads the address shown again in place of its
// entry, rather than adding one, and loads it even where it has a fragment.
std::string reloadLink(const std::string& address) {
  return "<a class=\"button\" href=\"" + escaped(address) + "\">Reload</a>";
}

}  // namespace

LoadFailure loadFailureOf(const GError* error) {
  if (error == nullptr) return LoadFailure::Other;
  if (error->domain == G_RESOLVER_ERROR) return LoadFailure::UnknownHost;
  if (error->domain == WEBKIT_NETWORK_ERROR) return LoadFailure::Unreachable;
  return LoadFailure::Other;
}

bool pageEnded(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::PageCrashed:
    case LoadFailure::PageOutOfMemory:
    case LoadFailure::PageStoppedAnswering:
      return true;
    case LoadFailure::UntrustedCertificate:
    case LoadFailure::Unreachable:
    case LoadFailure::UnknownHost:
    case LoadFailure::Other:
      break;
  }
  return false;
}

FailureWording failureWording(LoadFailure failure, const std::string& host) {
  switch (failure) {
    case LoadFailure::UntrustedCertificate:
      return {"This connection is not secure",
              "The site's certificate could not be trusted, so the page was not loaded. "
              "Someone may be trying to impersonate the site."};
    case LoadFailure::Unreachable:
      return {"This site cannot be reached",
              "The site could not be found or did not answer. Check the connection."};
    case LoadFailure::UnknownHost:
      return {(host.empty() ? std::string("This site") : host) + " could not be found",
              "No site has this name. Check the address for typing errors, and the "
              "connection."};
    case LoadFailure::PageCrashed:
      return {"This page crashed", "Something went wrong while showing this page."};
    case LoadFailure::PageOutOfMemory:
      return {"This page ran out of memory",
              "The page used more memory than it is allowed, so it was stopped."};
    case LoadFailure::PageStoppedAnswering:
      return {"This page stopped responding",
              "The page did not respond for several seconds, so it was stopped."};
    case LoadFailure::Other:
      break;
  }
  return {"This page could not be loaded", "Something went wrong while loading the page."};
}

FailureOffer failureOffer(LoadFailure failure, bool hasPageBefore) {
  // Trying again would meet the same certificate.
  if (failure == LoadFailure::UntrustedCertificate) {
    return hasPageBefore ? FailureOffer::GoBack : FailureOffer::Nothing;
  }
  return FailureOffer::Reload;
}

std::string failurePage(LoadFailure failure, const std::string& host, const std::string& detail,
                        FailureOffer offer, const std::string& address) {
  const FailureWording wording = failureWording(failure, host);
  const std::string title = escaped(wording.title);
  std::string page =
      "<!doctype html><html><head><meta charset=\"utf-8\">"
      "<meta name=\"color-scheme\" content=\"light dark\"><title>";
  page += title;
  page +=
      "</title><style>"
      "body{font:15px/1.5 sans-serif;margin:12vh auto;max-width:36em;padding:0 2em;"
      "color:#2e3436;background:#fafafa}"
      "h1{font-size:1.4em;font-weight:600}.detail{color:#6e6e6e;font-size:.9em}"
      ".button{display:inline-block;margin-top:1em;padding:.4em 1.4em;font:inherit;"
      "color:inherit;text-decoration:none;border:1px solid #c0bfbc;border-radius:6px;"
      "background:#ebebeb;cursor:default}"
      ".button:hover{background:#e0e0e0}.button:focus{outline:2px solid #3584e4}"
      "@media (prefers-color-scheme: dark){body{color:#eeeeec;background:#242424}"
      ".detail{color:#9a9a9a}.button{border-color:#1b1b1b;background:#3a3a3a}"
      ".button:hover{background:#454545}}"
      "</style></head><body><h1>";
  page += title;
  page += "</h1><p>";
  page += escaped(wording.explanation);
  page += "</p>";
  if (!host.empty()) page += "<p>Site: <strong>" + escaped(host) + "</strong></p>";
  // The title says it all; the resolver's text would only say it in its own words.
  if (!detail.empty() && failure != LoadFailure::UnknownHost)
    page += "<p class=\"detail\">" + escaped(detail) + "</p>";
  switch (offer) {
    case FailureOffer::Reload:
      page += reloadLink(address);
      break;
    case FailureOffer::GoBack:
      page += "<button class=\"button\" onclick=\"history.back()\">Go Back</button>";
      break;
    case FailureOffer::Nothing:
      break;
  }
  page += "</body></html>";
  return page;
}

}  // namespace tallowmere
