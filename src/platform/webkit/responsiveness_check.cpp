#include "platform/webkit/responsiveness_check.hpp"

#include <memory>

namespace tallowmere {

namespace {

struct EventFree {
  void operator()(GdkEvent* event) const { gdk_event_free(event); }
};

}  // namespace

void requestResponsivenessCheck(WebKitWebView* view) {
  GtkWidget* widget = GTK_WIDGET(view);
  if (!gtk_widget_get_realized(widget)) return;
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  if (window == nullptr || pointer == nullptr) return;

  // A wheel event that scrolls by nothing: the engine waits for the page to take it, as for any
  // input, but the page neither scrolls nor sees a wheel or pointer event.
  std::unique_ptr<GdkEvent, EventFree> event(gdk_event_new(GDK_SCROLL));
  GdkEventScroll& scroll = event->scroll;
  scroll.window = GDK_WINDOW(g_object_ref(window));
  scroll.send_event = TRUE;
  scroll.time = GDK_CURRENT_TIME;
  scroll.direction = GDK_SCROLL_SMOOTH;
  scroll.delta_x = 0;
  scroll.delta_y = 0;
  GdkModifierType state{};
  gdk_window_get_device_position_double(window, pointer, &scroll.x, &scroll.y, &state);
  scroll.state = state;
  gint rootX = 0;
  gint rootY = 0;
  gdk_window_get_root_coords(window, static_cast<gint>(scroll.x), static_cast<gint>(scroll.y),
                             &rootX, &rootY);
  scroll.x_root = rootX;
  scroll.y_root = rootY;
  gdk_event_set_device(event.get(), pointer);
  gdk_event_set_source_device(event.get(), pointer);
  gtk_widget_event(widget, event.get());
}

}  // namespace tallowmere
