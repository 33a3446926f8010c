#include "engine/health/failure_pages.hpp"

#include <gio/gio.h>

#include "engine/context/uri_host.hpp"
#include "glib/g_text.hpp"
#include "glib/gobject_ref.hpp"

namespace tallowmere {

namespace {

// The icon theme's picture as a data: address, for our page to draw as the panel draws it; none
// where the theme has no such file.
std::string iconAddress(const char* name) {
  GObjectRef<GtkIconInfo> icon = GObjectRef<GtkIconInfo>::adopt(gtk_icon_theme_lookup_icon(
      gtk_icon_theme_get_default(), name, 64, GTK_ICON_LOOKUP_FORCE_SVG));
  const char* file = icon ? gtk_icon_info_get_filename(icon.get()) : nullptr;
  if (file == nullptr) return {};
  gchar* bytes = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(file, &bytes, &length, nullptr)) return {};
  const GText data(bytes);
  const GText encoded(g_base64_encode(reinterpret_cast<const guchar*>(data.get()), length));
  const char* type = g_str_has_suffix(file, ".svg") ? "image/svg+xml" : "image/png";
  return std::string("data:") + type + ";base64," + encoded.get();
}

// The icon and the desktop's font, as the panel over an ended page shows them.
FailurePageLook desktopLook(LoadFailure failure) {
  FailurePageLook look;
  look.iconUri = iconAddress(failureIconName(failure));
  gchar* setting = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-font-name", &setting, nullptr);
  const GText fontName(setting);
  if (fontName == nullptr) return look;
  PangoFontDescription* font = pango_font_description_from_string(fontName.get());
  if (const char* family = pango_font_description_get_family(font)) look.fontFamily = family;
  if ((pango_font_description_get_set_fields(font) & PANGO_FONT_MASK_SIZE) != 0 &&
      !pango_font_description_get_size_is_absolute(font)) {
    look.fontPoints = static_cast<double>(pango_font_description_get_size(font)) / PANGO_SCALE;
  }
  pango_font_description_free(font);
  return look;
}

}  // namespace

EndedPageReload endedPageReload(const char* currentEntryUri, const std::string& endedAddress) {
  if (currentEntryUri != nullptr && endedAddress == currentEntryUri) {
    return EndedPageReload::CurrentEntry;
  }
  return endedAddress.empty() ? EndedPageReload::CurrentEntry : EndedPageReload::Address;
}

void FailurePages::show(LoadFailure failure, const char* failingUri, const std::string& detail) {
  const std::string failing = failingUri ? failingUri : "about:blank";
  const std::string host = uriHost(failing.c_str());
  if (pageEnded(failure)) {
    // Nothing loads after it by itself: the page's end is the last word.
    retry_.reset();
    endPanel_.show(failure, failingUri ? failingUri : "", host,
                   webkit_web_view_can_go_back(view_) != FALSE);
    return;
  }
  // Known now: once ours is loaded, it is the current entry itself.
  WebKitBackForwardListItem* current =
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view_));
  const bool hasPageBefore =
      current != nullptr && (failing != webkit_back_forward_list_item_get_uri(current) ||
                             webkit_web_view_can_go_back(view_));
  const std::string page = failurePage(failure, host, detail, failureOffer(failure, hasPageBefore),
                                       failing, desktopLook(failure));
  state_ = State::Starting;
  failure_ = failure;
  address_ = failing;
  webkit_web_view_load_alternate_html(view_, page.c_str(), failing.c_str(), nullptr);
}

void FailurePages::loadFailed(const char* failingUri, const GError* error) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) && failingUri != nullptr &&
      webkit_web_view_is_loading(view_) == FALSE && !stopped_ && retried_ != failingUri) {
    // The network gave up on a load that nobody stopped and nothing replaced: a certificate
    // refused on a connection opened ahead of the load ends it so, with no word of the
    // certificate. Once more, as the user would; it fails as it should then.
    retried_ = failingUri;
    retry_ = SourceGuard(callLater(std::chrono::milliseconds(0), [this, again = retried_] {
      retry_.forget();
      webkit_web_view_load_uri(view_, again.c_str());
    }));
    return;
  }
  // Stopped by the user, by our own refusal, or replaced by the next load: nothing went wrong.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) &&
       webkit_web_view_is_loading(view_)) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return;
  }
  show(loadFailureOf(error), failingUri, error ? error->message : std::string());
}

void FailurePages::loadStarted(const char* uri) {
  // A load started meanwhile, the retry's own included, needs no retry.
  retry_.reset();
  stopped_ = false;
  // Ours starts at its own address; any other start, or any start once ours is shown, is a
  // load of the user's or the page's.
  if (state_ != State::Starting || uri == nullptr || address_ != uri) state_ = State::None;
  endPanel_.hide();
}

void FailurePages::committed(const char* uri) {
  retried_.clear();
  // Whatever else commits has left ours, or never let it show.
  state_ = state_ != State::None && uri != nullptr && address_ == uri ? State::Shown : State::None;
}

bool FailurePages::reloadEndedPage() {
  if (!endPanel_.showing()) return false;
  WebKitBackForwardListItem* current =
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view_));
  if (endedPageReload(current ? webkit_back_forward_list_item_get_uri(current) : nullptr,
                      endPanel_.address()) == EndedPageReload::CurrentEntry) {
    return false;
  }
  webkit_web_view_load_uri(view_, endPanel_.address().c_str());
  return true;
}

}  // namespace tallowmere
