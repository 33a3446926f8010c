#include "engine/window/notices/download_saved_bar.hpp"

#include <atkmm/object.h>

#include <utility>

#include "engine/window/notices/notice_focus.hpp"
#include "glib/g_text.hpp"
#include "glib/gobject_ref.hpp"

namespace tallowmere {

namespace {

enum Response { kOpenFolder = 1, kClose = 2 };

}  // namespace

DownloadSavedBar::DownloadSavedBar(Gtk::Window& window, std::function<void()> focusPage)
    : window_(window), focusPage_(std::move(focusPage)) {
  text_.set_halign(Gtk::ALIGN_START);
  text_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  text_.show();
  dynamic_cast<Gtk::Container&>(*bar_.get_content_area()).add(text_);
  bar_.set_message_type(Gtk::MESSAGE_INFO);
  // A click on them leaves the keys with the page.
  bar_.add_button("Open Folder", kOpenFolder)->set_focus_on_click(false);
  // A close button of our own, so that assistive technologies have a name for it.
  close_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
  close_.set_relief(Gtk::RELIEF_NONE);
  close_.set_tooltip_text("Close");
  close_.get_accessible()->set_name("Close");
  close_.set_focus_on_click(false);
  close_.show();
  bar_.add_action_widget(close_, kClose);
  bar_.signal_response().connect([this](int response) { onResponse(response); });
  bar_.set_no_show_all(true);
}

void DownloadSavedBar::saved(const std::string& path) {
  // The name comes from the page or the user: shown as plain text, never as markup.
  const GText name(g_filename_display_basename(path.c_str()));
  text_.set_use_markup(false);
  text_.set_text(std::string("Saved ") + name.get());
  const GText folder(g_path_get_dirname(path.c_str()));
  folder_ = folder.get();
  bar_.show();
}

void DownloadSavedBar::onResponse(int response) {
  if (response == kOpenFolder) {
    openFolder();
    return;
  }
  // Its close button.
  hideNotice(bar_, focusPage_);
}

void DownloadSavedBar::openFolder() {
  GErrorOwner error;
  const GText uri(g_filename_to_uri(folder_.c_str(), nullptr, &error.error));
  if (uri != nullptr &&
      gtk_show_uri_on_window(window_.gobj(), uri.get(), GDK_CURRENT_TIME, &error.error)) {
    return;
  }
  g_printerr("Could not show the folder %s: %s\n", folder_.c_str(),
             error.error ? error.error->message : "no address for it");
}

}  // namespace tallowmere
