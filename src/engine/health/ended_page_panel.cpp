#include "engine/health/ended_page_panel.hpp"

#include <pango/pango.h>

#include <utility>

namespace tallowmere {

namespace {

// The failure pages' type: the title half as large again and bold, the host bold.
void setBold(Gtk::Label& label, double scale) {
  PangoAttrList* attributes = pango_attr_list_new();
  if (scale != 1.0) pango_attr_list_insert(attributes, pango_attr_scale_new(scale));
  pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  gtk_label_set_attributes(label.gobj(), attributes);
  pango_attr_list_unref(attributes);
}

void setCentredWrapping(Gtk::Label& label) {
  label.set_line_wrap(true);
  label.set_max_width_chars(50);
  label.set_justify(Gtk::JUSTIFY_CENTER);
}

// The page the panel covers: the main child of the overlay it is in.
GtkWidget* pageUnder(Gtk::Widget& panel) {
  Gtk::Container* overlay = panel.get_parent();
  return overlay && GTK_IS_BIN(overlay->gobj()) ? gtk_bin_get_child(GTK_BIN(overlay->gobj()))
                                                : nullptr;
}

}  // namespace

PageEndPanel::PageEndPanel(std::function<void()> onReload, std::function<void()> onGoBack,
                           std::function<void()> onShown)
    : panel_(Gtk::ORIENTATION_VERTICAL),
      text_(Gtk::ORIENTATION_VERTICAL),
      buttons_(Gtk::ORIENTATION_HORIZONTAL, 12),
      goBack_("Go Back"),
      reload_("Reload"),
      onShown_(std::move(onShown)) {
  // Opaque, in the window's colours: what the page left on screen stays hidden.
  panel_.get_style_context()->add_class("background");
  panel_.set_halign(Gtk::ALIGN_FILL);
  panel_.set_valign(Gtk::ALIGN_FILL);
  text_.set_halign(Gtk::ALIGN_CENTER);
  text_.set_valign(Gtk::ALIGN_CENTER);
  text_.set_vexpand(true);
  text_.set_margin_start(24);
  text_.set_margin_end(24);
  icon_.set_pixel_size(64);
  icon_.get_style_context()->add_class("dim-label");
  icon_.set_margin_bottom(18);
  setBold(heading_, 1.5);
  setCentredWrapping(heading_);
  heading_.set_margin_bottom(6);
  // Set as text, never as markup: the host is the page's.
  setBold(site_, 1.0);
  setCentredWrapping(site_);
  site_.set_margin_bottom(12);
  setCentredWrapping(explanation_);
  buttons_.set_halign(Gtk::ALIGN_CENTER);
  buttons_.set_margin_top(18);
  goBack_.signal_clicked().connect(std::move(onGoBack));
  reload_.signal_clicked().connect(std::move(onReload));
  buttons_.pack_start(goBack_, Gtk::PACK_SHRINK);
  buttons_.pack_start(reload_, Gtk::PACK_SHRINK);
  text_.pack_start(icon_, Gtk::PACK_SHRINK);
  text_.pack_start(heading_, Gtk::PACK_SHRINK);
  text_.pack_start(site_, Gtk::PACK_SHRINK);
  text_.pack_start(explanation_, Gtk::PACK_SHRINK);
  text_.pack_start(buttons_, Gtk::PACK_SHRINK);
  panel_.pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
  text_.show_all();
  goBack_.set_no_show_all(true);
  // Not shown with the window: only once a page ends.
  panel_.set_no_show_all(true);
}

void PageEndPanel::show(LoadFailure failure, const std::string& address, const std::string& host,
                        bool canGoBack) {
  const FailureWording wording = failureWording(failure);
  title_ = wording.title;
  address_ = address;
  icon_.set_from_icon_name(failureIconName(failure), Gtk::ICON_SIZE_DIALOG);
  icon_.set_pixel_size(64);
  heading_.set_text(wording.title);
  explanation_.set_text(wording.explanation);
  site_.set_text(host);
  site_.set_visible(!host.empty());
  goBack_.set_visible(canGoBack);
  showing_ = true;
  // The keys the page under the panel had go to the panel, and the page, which has no process
  // to take them, is out of the keyboard's way until the panel goes.
  GtkWidget* page = pageUnder(panel_);
  panel_.show();
  if (page != nullptr) {
    if (gtk_widget_is_focus(page)) reload_.grab_focus();
    gtk_widget_set_can_focus(page, FALSE);
  }
  if (onShown_) onShown_();
}

void PageEndPanel::hide() {
  if (!showing_) return;
  showing_ = false;
  const bool hadFocus = reload_.is_focus() || goBack_.is_focus();
  panel_.hide();
  GtkWidget* page = pageUnder(panel_);
  if (page == nullptr) return;
  gtk_widget_set_can_focus(page, TRUE);
  if (hadFocus) gtk_widget_grab_focus(page);
}

}  // namespace tallowmere
