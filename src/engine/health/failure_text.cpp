/*
 * Sorts a load's error into a kind of failure, and turns a kind into what the user is told:
 * wording, icon name, offered actions and a complete HTML page. FailurePages asks loadFailureOf
 * for the kind, lets pageEnded choose between panel and page, and hands the offer and look to
 * failurePage, which only builds a string and loads nothing. Panel and page both take their words
 * from failureWording, so they agree. No state is kept between calls.
 */
#include "engine/health/failure_text.hpp"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "glib/g_text.hpp"

namespace tallowmere {

namespace {

// GLib's escaping covers both kinds of quote as well as the ampersand and angle brackets, so the
// result fits an attribute value as well as element text.
std::string escaped(const std::string& text) {
  return GText(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()))).get();
}

// A link to the address itself: the engine loads the address shown again in place of its
// entry, rather than adding one, and loads it even where it has a fragment.
std::string reloadLink(const std::string& address) {
  // A quote in the address would otherwise end the attribute. The HTML parser undoes the escaping,
  // so an address ending in ?a=1&b=2 is followed unchanged.
  return "<a class=\"button\" href=\"" + escaped(address) + "\">Reload</a>";
}

// The desktop's font as CSS: a family name of letters, digits, spaces and dashes only, whatever
// the setting holds, then the system's.
std::string cssFont(const FailurePageLook& look) {
  std::string family;
  for (const char c : look.fontFamily) {
    // A quote or angle bracket let through could end the CSS string or the style element around
    // it. Bytes outside ASCII are dropped too, so a name written wholly in another script leaves
    // the family empty.
    if (g_ascii_isalnum(c) || c == ' ' || c == '-' || c == '_') family += c;
  }
  // A size out of range is replaced, not clamped: 72 stays, while 0 and 100 both become 11.
  const double points = look.fontPoints >= 4 && look.fontPoints <= 72 ? look.fontPoints : 11;
  char size[G_ASCII_DTOSTR_BUF_SIZE];
  // Writes a decimal point in every locale; a comma, as in 10,5pt, would make the whole font
  // declaration invalid.
  g_ascii_formatd(size, sizeof size, "%.1f", points);
  std::string font = std::string(size) + "pt/1.4 ";
  if (!family.empty()) font += "\"" + family + "\",";
  return font + "system-ui,sans-serif";
}

}  // namespace

// Compares only the error's domain, so a cancelled network load would count as Unreachable;
// FailurePages::loadFailed returns on those before asking. It never answers UntrustedCertificate
// or a kind for an ended page: a caller has to name these itself.
LoadFailure loadFailureOf(const GError* error) {
  if (error == nullptr) return LoadFailure::Other;
  if (error->domain == G_RESOLVER_ERROR) return LoadFailure::UnknownHost;
  if (error->domain == WEBKIT_NETWORK_ERROR) return LoadFailure::Unreachable;
  return LoadFailure::Other;
}

// True sends FailurePages::show to the panel, with nothing loaded; false has it build a page and
// load that.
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

// The strings are plain text, not markup: the panel sets them as label text and failurePage
// escapes them.
FailureWording failureWording(LoadFailure failure) {
  // Never the host: the bar shows the title beside the host already.
  switch (failure) {
    case LoadFailure::UntrustedCertificate:
      return {"This connection is not secure",
              "The site's certificate could not be trusted, so the page was not loaded. "
              "Someone may be trying to impersonate the site."};
    case LoadFailure::Unreachable:
      return {"This site cannot be reached",
              "The site did not answer. Check that this computer is connected to the network, "
              "then reload."};
    case LoadFailure::UnknownHost:
      return {"This site could not be found",
              "No site has this name: the link may be mistyped, or this computer may not be "
              "connected to the network."};
    case LoadFailure::PageCrashed:
      return {"This page crashed",
              "Something went wrong while showing this page. Reload to try again."};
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
  return {.reload = failure != LoadFailure::UntrustedCertificate, .goBack = hasPageBefore};
}

// The names are string literals, so the pointer stays valid and is not to be freed.
const char* failureIconName(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::UntrustedCertificate:
      return "channel-insecure-symbolic";
    case LoadFailure::Unreachable:
    case LoadFailure::UnknownHost:
      return "network-error-symbolic";
    case LoadFailure::PageCrashed:
    case LoadFailure::PageOutOfMemory:
    case LoadFailure::PageStoppedAnswering:
      return "computer-fail-symbolic";
    case LoadFailure::Other:
      break;
  }
  return "dialog-warning-symbolic";
}

std::string failurePage(LoadFailure failure, const std::string& host, const std::string& detail,
                        FailureOffer offer, const std::string& address,
                        const FailurePageLook& look) {
  const FailureWording wording = failureWording(failure);
  const std::string title = escaped(wording.title);
  // Adwaita's window and button colours and the desktop's font, as on the panel over an ended
  // page; the icon is drawn in the text's colour, as GTK draws a symbolic icon.
  std::string page =
      "<!doctype html><html><head><meta charset=\"utf-8\">"
      "<meta name=\"color-scheme\" content=\"light dark\"><title>";
  page += title;
  page +=
      "</title><style>"
      "html,body{height:100%;margin:0}"
      "body{display:flex;align-items:center;justify-content:center;font:";
  // Entities are not decoded inside a style element, so escaping would not help here; the filter
  // in cssFont keeps the family within its declaration.
  page += cssFont(look);
  page +=
      ";color:#2e3436;background:#f6f5f4}"
      "main{max-width:32em;padding:24px;text-align:center}"
      ".icon{width:64px;height:64px;margin:0 auto 18px;background:currentColor;opacity:.55;"
      "-webkit-mask:center/contain no-repeat}"
      "h1{font-size:1.5em;font-weight:700;line-height:1.25;margin:0 0 6px}"
      "p{margin:0 0 12px}.site{font-weight:700}.detail{opacity:.55;font-size:.9em}"
      ".buttons{display:flex;gap:12px;justify-content:center;margin-top:18px}"
      ".button{padding:5px 16px;font:inherit;color:inherit;text-decoration:none;"
      "border:1px solid #cdc7c2;border-radius:5px;cursor:default;"
      "background:linear-gradient(#f6f5f4,#edebe9);box-shadow:0 1px 2px rgba(0,0,0,.07)}"
      ".button:hover{background:#f8f8f7}.button:active{background:#d6d1cd}"
      ".button:focus{outline:2px solid rgba(53,132,228,.5);outline-offset:1px}"
      "@media (prefers-color-scheme: dark){body{color:#eeeeec;background:#353535}"
      ".button{border-color:#1b1b1b;background:linear-gradient(#3a3a3a,#373737);"
      "box-shadow:0 1px 2px rgba(0,0,0,.07)}.button:hover{background:#3e3e3e}"
      ".button:active{background:#1e1e1e}}"
      "</style></head><body><main>";
  if (!look.iconUri.empty()) {
    // The picture serves as a mask over the text colour, so only its opacity counts. The url() has
    // no quotes, which suits a base64 data: address, as that holds no spaces, quotes or
    // parentheses.
    page += "<div class=\"icon\" style=\"-webkit-mask-image:url(" + escaped(look.iconUri) +
            ")\"></div>";
  }
  page += "<h1>";
  page += title;
  page += "</h1>";
  // An address such as about:blank has no host, and the page then goes straight from heading to
  // explanation.
  if (!host.empty()) page += "<p class=\"site\">" + escaped(host) + "</p>";
  page += "<p>" + escaped(wording.explanation) + "</p>";
  // The title says it all; the resolver's text would only say it in its own words.
  if (!detail.empty() && failure != LoadFailure::UnknownHost)
    page += "<p class=\"detail\">" + escaped(detail) + "</p>";
  // A refused certificate with no page before it offers neither action, and the row with its
  // margin is left out.
  if (offer.reload || offer.goBack) {
    page += "<div class=\"buttons\">";
    if (offer.goBack) {
      page += "<button class=\"button\" onclick=\"history.back()\">Go Back</button>";
    }
    if (offer.reload) page += reloadLink(address);
    page += "</div>";
  }
  page += "</main></body></html>";
  return page;
}

}  // namespace tallowmere
