#include "engine/health/ended_page_panel.hpp"

#include <pango/pango.h>

namespace tallowmere {

namespace {

void setLargeAndBold(Gtk::Label& label) {
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_scale_new(1.4));
  pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_SEMIBOLD));
  gtk_label_set_attributes(label.gobj(), attributes);
  pango_attr_list_unref(attributes);
}

void setWrapping(Gtk::Label& label) {
  label.set_line_wrap(true);
  label.set_max_width_chars(60);
  label.set_xalign(0);
}

// The page the panel covers: the main child of the overlay it is in.
GtkWidget* pageUnder(Gtk::Widget& panel) {
  Gtk::Container* overlay = panel.get_parent();
  return overlay && GTK_IS_BIN(overlay->gobj()) ? gtk_bin_get_child(GTK_BIN(overlay->gobj()))
                                                : nullptr;
}

}  // namespace

PageEndPanel::PageEndPanel(std::function<void()> onReload)
    : panel_(Gtk::ORIENTATION_VERTICAL), text_(Gtk::ORIENTATION_VERTICAL, 12), reload_("Reload") {
  // Opaque, in the window's colours: what the page left on screen stays hidden.
  panel_.get_style_context()->add_class("background");
  panel_.set_halign(Gtk::ALIGN_FILL);
  panel_.set_valign(Gtk::ALIGN_FILL);
  text_.set_halign(Gtk::ALIGN_CENTER);
  text_.set_valign(Gtk::ALIGN_CENTER);
  text_.set_vexpand(true);
  text_.set_margin_start(24);
  text_.set_margin_end(24);
  setLargeAndBold(heading_);
  heading_.set_xalign(0);
  setWrapping(explanation_);
  // Set as text, never as markup: the host is the page's.
  setWrapping(site_);
  reload_.set_halign(Gtk::ALIGN_START);
  reload_.signal_clicked().connect(std::move(onReload));
  text_.pack_start(heading_, Gtk::PACK_SHRINK);
  text_.pack_start(explanation_, Gtk::PACK_SHRINK);
  text_.pack_start(site_, Gtk::PACK_SHRINK);
  text_.pack_start(reload_, Gtk::PACK_SHRINK);
  panel_.pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
  text_.show_all();
  // Not shown with the window: only once a page ends.
  panel_.set_no_show_all(true);
}

void PageEndPanel::show(LoadFailure failure, const std::string& address, const std::string& host) {
  const FailureWording wording = failureWording(failure, host);
  title_ = wording.title;
  address_ = address;
  heading_.set_text(wording.title);
  explanation_.set_text(wording.explanation);
  site_.set_text(host.empty() ? std::string() : "Site: " + host);
  site_.set_visible(!host.empty());
  showing_ = true;
  // The keys the page under the panel had go to the panel, and the page, which has no process
  // to take them, is out of the keyboard's way until the panel goes.
  GtkWidget* page = pageUnder(panel_);
  panel_.show();
  if (page != nullptr) {
    if (gtk_widget_is_focus(page)) reload_.grab_focus();
    gtk_widget_set_can_focus(page, FALSE);
  }
}

void PageEndPanel::hide() {
  if (!showing_) return;
  showing_ = false;
  const bool hadFocus = reload_.is_focus();
  panel_.hide();
  GtkWidget* page = pageUnder(panel_);
  if (page == nullptr) return;
  gtk_widget_set_can_focus(page, TRUE);
  if (hadFocus) gtk_widget_grab_focus(page);
}

}  // namespace tallowmere
