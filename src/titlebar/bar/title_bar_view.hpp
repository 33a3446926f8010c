#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>

#include "glib/gobject_ref.hpp"
#include "glib/signal_connection.hpp"
#include "titlebar/bar/window_controls.hpp"
#include "titlebar/protocol/title_bar_protocol.hpp"
#include "titlebar/protocol/title_bar_state.hpp"

namespace tallowmere {

// The bar's widgets: back, forward and reload-or-stop at the leading end, then the site (its
// connection's state and its host) and, set apart from them, the page title; at the trailing
// end, the page's zoom level while it is not 100 %, which resets it when clicked, and the
// window's controls. The bar is the window's title bar.
// Plain GTK, so that the bar's instance never starts the C++ bindings the main window uses.
class TitleBarView {
 public:
  using CommandHandler = BarMessageHandler;

  TitleBarView(int height, CommandHandler onCommand);
  TitleBarView(const TitleBarView&) = delete;
  TitleBarView& operator=(const TitleBarView&) = delete;

  GtkWidget* widget() const { return dragArea_.widget(); }
  void show(const TitleBarState& state);
  void showSite(const SiteIdentity& site);
  // Drawn as a line along the bar's bottom edge while the page loads.
  void showProgress(std::uint32_t perMille);
  void showZoom(std::uint32_t percent);
  void showMaximized(bool maximized) { windowControls_.showMaximized(maximized); }

 private:
  struct IconButton {
    GObjectRef<GtkWidget> button;
    GtkWidget* icon = nullptr;  // the button's own
    SignalConnection clicked;
  };

  static GObjectRef<GtkWidget> own(GtkWidget* widget) {
    return GObjectRef<GtkWidget>::share(widget);
  }
  void setUp(IconButton& button, const char* iconName, const char* name, const char* tooltip);
  void setLook(IconButton& button, const char* iconName, const char* name, const char* tooltip);
  void onClicked(GtkWidget* button);
  bool drawProgress(cairo_t* cr);
  // Only between a host and a title.
  void showTitleSeparator();

  CommandHandler onCommand_;
  bool loading_ = false;
  std::uint32_t progress_ = 0;
  GObjectRef<GtkWidget> root_ = own(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  GObjectRef<GtkWidget> row_ = own(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
  GObjectRef<GtkWidget> separator_ = own(gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
  GObjectRef<GtkWidget> progressLine_ = own(gtk_drawing_area_new());
  SignalConnection progressDraw_;
  IconButton back_;
  IconButton forward_;
  IconButton reloadOrStop_;
  GObjectRef<GtkWidget> security_ = own(gtk_image_new());
  GObjectRef<GtkWidget> host_ = own(gtk_label_new(nullptr));
  GObjectRef<GtkWidget> titleSeparator_ = own(gtk_separator_new(GTK_ORIENTATION_VERTICAL));
  GObjectRef<GtkWidget> title_ = own(gtk_label_new(nullptr));
  GObjectRef<GtkWidget> zoom_ = own(gtk_button_new_with_label(""));
  SignalConnection zoomClicked_;
  WindowControls windowControls_{onCommand_};
  TitleBarDragArea dragArea_{root_.get(), onCommand_};
};

}  // namespace tallowmere
