/*
 * Builds the window's buttons and the area that takes the presses beside them, and turns clicks
 * and drags into messages for the callback each was given. One table ties a control to its layout
 * word, icon, name and command, so parsing, building and clicking agree. The buttons are made
 * once; a change of the desktop's decoration layout only shows, hides and reorders them. In the
 * drag area a primary press stays pending until motion passes the drag threshold, a release drops
 * it or a second press makes a double click.
 */
#include "titlebar/bar/window_controls.hpp"

#include <algorithm>
#include <cmath>

#include "titlebar/protocol/title_bar_error.hpp"

namespace tallowmere {
namespace {

struct ControlLook {
  WindowControl which;
  std::string_view word;  // in the decoration layout
  const char* iconName;
  const char* name;
  const char* styleClass;
  BarCommand command;
};
// The order here is the order of creation; arrange() puts the buttons in the layout's order.
constexpr ControlLook kControlLooks[] = {
    {WindowControl::Minimize, "minimize", "window-minimize-symbolic", "Minimize", "minimize",
     BarCommand::Minimize},
    {WindowControl::Maximize, "maximize", "window-maximize-symbolic", "Maximize", "maximize",
     BarCommand::Maximize},
    {WindowControl::Close, "close", "window-close-symbolic", "Close", "close", BarCommand::Close},
};
constexpr int kIconPixels = 16;

// The result is dereferenced without a check for the end, so a control needs a row in the table
// before it is asked for. The values passed here were copied from the table itself.
const ControlLook& lookOf(WindowControl which) {
  return *std::find_if(std::begin(kControlLooks), std::end(kControlLooks),
                       [&](const ControlLook& look) { return look.which == which; });
}

}  // namespace

// Both sides of the colon go into one list, in reading order, and a repeated word keeps its first
// place. Words without a row are skipped: "menu:minimize,close" gives Minimize, Close. An empty
// layout gives an empty list.
std::vector<WindowControl> windowControlsOf(std::string_view layout) {
  std::vector<WindowControl> controls;
  while (!layout.empty()) {
    const std::size_t end = layout.find_first_of(",:");
    std::string_view word = layout.substr(0, end);
    // The last word has no delimiter after it; emptying the layout then ends the loop.
    layout = end == std::string_view::npos ? std::string_view() : layout.substr(end + 1);
    while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    for (const ControlLook& look : kControlLooks) {
      if (look.word == word &&
          std::find(controls.begin(), controls.end(), look.which) == controls.end()) {
        controls.push_back(look.which);
      }
    }
  }
  return controls;
}

WindowControls::WindowControls(BarMessageHandler onCommand) : onCommand_(std::move(onCommand)) {
  gtk_widget_set_margin_start(box_.get(), 6);
  // Shown as the settings say, whatever shows the bar.
  gtk_widget_set_no_show_all(box_.get(), TRUE);
  for (const ControlLook& look : kControlLooks) {
    Control control{look.which, GObjectRef<GtkWidget>::share(gtk_button_new()), {}};
    GtkWidget* button = control.button.get();
    GtkWidget* icon = gtk_image_new_from_icon_name(look.iconName, GTK_ICON_SIZE_MENU);
    gtk_image_set_pixel_size(GTK_IMAGE(icon), kIconPixels);
    // The box stops gtk_widget_show_all from reaching what is inside it, so the icon is shown here
    // and the button in arrange().
    gtk_widget_show(icon);
    gtk_button_set_image(GTK_BUTTON(button), icon);
    gtk_button_set_always_show_image(GTK_BUTTON(button), TRUE);
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    gtk_widget_set_can_focus(button, FALSE);
    GtkStyleContext* style = gtk_widget_get_style_context(button);
    gtk_style_context_add_class(style, "titlebutton");
    gtk_style_context_add_class(style, look.styleClass);
    atk_object_set_name(gtk_widget_get_accessible(button), look.name);
    // The handler gets the whole object, not its Control: that local is moved into the vector
    // below, and its address would not last. The clicked widget's pointer finds the entry again.
    control.clicked =
        SignalConnection(button, "clicked", G_CALLBACK(+[](GtkWidget* clicked, gpointer self) {
                           runGuarded([&] {
                             auto* controls = static_cast<WindowControls*>(self);
                             for (const Control& each : controls->controls_) {
                               if (each.button.get() == clicked)
                                 controls->onCommand_(lookOf(each.which).command);
                             }
                           });
                         }),
                         this);
    gtk_box_pack_start(GTK_BOX(box_.get()), button, FALSE, FALSE, 0);
    controls_.push_back(std::move(control));
  }
  layoutChanged_ = SignalConnection(gtk_settings_get_default(), "notify::gtk-decoration-layout",
                                    G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                                      static_cast<WindowControls*>(self)->arrange();
                                    }),
                                    this);
  // The notification comes only with a change, so the layout in force now is applied by hand.
  arrange();
}

// Only the icon and the accessible name change; a click sends BarCommand::Maximize in both states.
void WindowControls::showMaximized(bool maximized) {
  if (maximized == maximized_) return;
  maximized_ = maximized;
  for (const Control& control : controls_) {
    if (control.which != WindowControl::Maximize) continue;
    GtkWidget* button = control.button.get();
    GtkImage* icon = GTK_IMAGE(gtk_button_get_image(GTK_BUTTON(button)));
    gtk_image_set_from_icon_name(icon,
                                 maximized ? "window-restore-symbolic" : "window-maximize-symbolic",
                                 GTK_ICON_SIZE_MENU);
    gtk_image_set_pixel_size(icon, kIconPixels);
    atk_object_set_name(gtk_widget_get_accessible(button), maximized ? "Restore" : "Maximize");
  }
}

void WindowControls::arrange() {
  gchar* layout = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-decoration-layout", &layout, nullptr);
  // No layout counts as an empty one and hides the whole box. The list holds enum values, not
  // views into the string, so the string can be freed right after.
  const std::vector<WindowControl> shown = windowControlsOf(layout != nullptr ? layout : "");
  g_free(layout);
  for (Control& control : controls_) {
    const auto at = std::find(shown.begin(), shown.end(), control.which);
    gtk_widget_set_visible(control.button.get(), at != shown.end());
    // The place in the list becomes the place in the box. For "close,minimize", Minimize goes to 1
    // and then Close to 0; the hidden Maximize takes no room wherever it ends up.
    if (at != shown.end()) {
      gtk_box_reorder_child(GTK_BOX(box_.get()), control.button.get(),
                            static_cast<int>(at - shown.begin()));
    }
  }
  gtk_widget_set_visible(box_.get(), !shown.empty());
}

TitleBarDragArea::TitleBarDragArea(GtkWidget* child, BarMessageHandler onPress)
    : onPress_(std::move(onPress)), child_(child) {
  GtkWidget* area = area_.get();
  // Below the bar's widgets: the buttons take their own presses, the rest comes here.
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(area), FALSE);
  gtk_widget_add_events(area,
                        GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK);
  gtk_container_add(GTK_CONTAINER(area), child);
  pressed_ = SignalConnection(
      area, "button-press-event",
      G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
        // Stays false if the guarded call does not finish, and the event then goes on to other
        // handlers.
        bool handled = false;
        runGuarded([&] { handled = static_cast<TitleBarDragArea*>(self)->onPress(*event); });
        return handled;
      }),
      this);
  released_ = SignalConnection(area, "button-release-event",
                               G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer self) {
                                 // A press released before the threshold moves nothing.
                                 // lastPrimary_ is kept, since the next press may complete a
                                 // double click.
                                 static_cast<TitleBarDragArea*>(self)->pending_.reset();
                                 return FALSE;
                               }),
                               this);
  moved_ = SignalConnection(
      area, "motion-notify-event",
      G_CALLBACK(+[](GtkWidget*, GdkEventMotion* event, gpointer self) -> gboolean {
        bool handled = false;
        runGuarded([&] { handled = static_cast<TitleBarDragArea*>(self)->onMotion(*event); });
        return handled;
      }),
      this);
  gtk_widget_show(area);
}

// The handlers go first, as they use this object. The child is then taken out so that the area's
// end does not destroy it with its container; TitleBarView still holds it.
TitleBarDragArea::~TitleBarDragArea() {
  pressed_.disconnect();
  released_.disconnect();
  moved_.disconnect();
  gtk_container_remove(GTK_CONTAINER(area_.get()), child_);
}

bool TitleBarDragArea::onPress(const GdkEventButton& event) {
  // Double clicks are told from the presses themselves, by the desktop's time and distance:
  // presses the window forwards come without the toolkit's own double-click events.
  if (event.type != GDK_BUTTON_PRESS) return event.button == GDK_BUTTON_PRIMARY;
  if (event.button == GDK_BUTTON_PRIMARY) {
    if (isDoubleClick(event)) {
      // Forgetting both presses keeps the second from starting a drag, and makes a third quick
      // press the first of a new pair.
      pending_.reset();
      lastPrimary_.reset();
      onPress_(BarCommand::Maximize);
      return true;
    }
    lastPrimary_ = LastPress{event.time, event.x_root, event.y_root};
    // A drag, not a press, moves the window: a double click must find the window where it was.
    pending_ = Pending{event.button, event.x, event.y, event.x_root, event.y_root};
    return true;
  }
  if (event.button == GDK_BUTTON_SECONDARY) {
    send(WindowPress::Kind::Menu, event.button, event.x_root, event.y_root, event.time);
    return true;
  }
  return false;
}

bool TitleBarDragArea::isDoubleClick(const GdkEventButton& event) const {
  if (!lastPrimary_) return false;
  gint time = 0;
  gint distance = 0;
  g_object_get(gtk_widget_get_settings(area_.get()), "gtk-double-click-time", &time,
               "gtk-double-click-distance", &distance, nullptr);
  // Unsigned subtraction stays right when the millisecond clock wraps: from 4294967200 to 104 is
  // 200. The distance is checked on each axis by itself, in root coordinates.
  return event.time - lastPrimary_->time <= static_cast<guint32>(time) &&
         std::abs(event.x_root - lastPrimary_->xRoot) <= distance &&
         std::abs(event.y_root - lastPrimary_->yRoot) <= distance;
}

bool TitleBarDragArea::onMotion(const GdkEventMotion& event) {
  if (!pending_) return false;
  // Below the threshold the motion is consumed and the press stays pending, so slow movement still
  // adds up from where the press began.
  if (!gtk_drag_check_threshold(area_.get(), static_cast<int>(pending_->x),
                                static_cast<int>(pending_->y), static_cast<int>(event.x),
                                static_cast<int>(event.y))) {
    return true;
  }
  // Copied before the reset, which ends the pending press: one press asks for at most one move.
  // The message carries the place of the press but the time of this motion.
  const Pending start = *pending_;
  pending_.reset();
  send(WindowPress::Kind::Move, start.button, start.xRoot, start.yRoot, event.time);
  return true;
}

void TitleBarDragArea::send(WindowPress::Kind kind, guint button, double xRoot, double yRoot,
                            guint32 time) {
  // The window, which holds the pointer while its button is down, lets go of it as it asks the
  // desktop for the move or the menu.
  onPress_(WindowPress{kind, button, static_cast<std::int32_t>(std::lround(xRoot)),
                       static_cast<std::int32_t>(std::lround(yRoot)), time});
}

}  // namespace tallowmere
