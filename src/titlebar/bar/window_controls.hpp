#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "glib/gobject_ref.hpp"
#include "glib/signal_connection.hpp"
#include "titlebar/protocol/title_bar_protocol.hpp"

namespace tallowmere {

enum class WindowControl { Minimize, Maximize, Close };

// The controls a desktop's decoration layout ("icon,menu:minimize,maximize,close") shows, in
// its order, each once; whatever else it names is not the bar's to draw.
std::vector<WindowControl> windowControlsOf(std::string_view layout);

using BarMessageHandler = std::function<void(const BarMessage&)>;

// The window's own controls at the bar's trailing end, as the desktop's settings show them on
// any title bar. Reached by the pointer and the accessibility tree, not by Tab, as a header
// bar's are.
class WindowControls {
 public:
  explicit WindowControls(BarMessageHandler onCommand);
  WindowControls(const WindowControls&) = delete;
  WindowControls& operator=(const WindowControls&) = delete;

  GtkWidget* widget() const { return box_.get(); }
  // A maximised window's control restores it.
  void showMaximized(bool maximized);

 private:
  struct Control {
    WindowControl which;
    GObjectRef<GtkWidget> button;
    SignalConnection clicked;
  };
  void arrange();

  BarMessageHandler onCommand_;
  bool maximized_ = false;
  GObjectRef<GtkWidget> box_ =
      GObjectRef<GtkWidget>::share(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
  std::vector<Control> controls_;
  SignalConnection layoutChanged_;
};

// The bar's own space as a title bar's: a press there and a drag move the window, a double
// click maximises it or back, a right click gives the window's menu. Holds the bar's widgets;
// its buttons take their own presses.
class TitleBarDragArea {
 public:
  TitleBarDragArea(GtkWidget* child, BarMessageHandler onPress);
  TitleBarDragArea(const TitleBarDragArea&) = delete;
  TitleBarDragArea& operator=(const TitleBarDragArea&) = delete;
  // The child goes back to its owner whole.
  ~TitleBarDragArea();

  GtkWidget* widget() const { return area_.get(); }

 private:
  bool onPress(const GdkEventButton& event);
  bool isDoubleClick(const GdkEventButton& event) const;
  bool onMotion(const GdkEventMotion& event);
  void send(WindowPress::Kind kind, guint button, double xRoot, double yRoot, guint32 time);

  BarMessageHandler onPress_;
  GtkWidget* child_;  // its owner's
  GObjectRef<GtkWidget> area_ = GObjectRef<GtkWidget>::share(gtk_event_box_new());
  // A press of the first button waits to be a drag, or a double click.
  struct Pending {
    guint button;
    double x, y, xRoot, yRoot;
  };
  std::optional<Pending> pending_;
  struct LastPress {
    guint32 time;
    double xRoot, yRoot;
  };
  std::optional<LastPress> lastPrimary_;
  SignalConnection pressed_;
  SignalConnection released_;
  SignalConnection moved_;
};

}  // namespace tallowmere
