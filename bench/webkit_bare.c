/* The floor for the web-view window: a bare WebKitGTK window with the engine's defaults that
 * loads one page, as large as the primary display like the window it is the floor of (the
 * engine's buffers grow with the view). Usage: webkit_bare <url>   (ends when its window is
 * closed). With TALLOWMERE_TIMELINE=<file> it marks its context and view there
 * (timeline_mark.h). */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "timeline_mark.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    g_printerr("usage: %s <url>\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == NULL) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle screen = {0, 0, 1024, 768};
  if (monitor != NULL) gdk_monitor_get_geometry(monitor, &screen);
  gtk_window_set_default_size(GTK_WINDOW(window), screen.width, screen.height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_context_get_default();
  mark("context");
  GtkWidget* view = webkit_web_view_new();
  mark("view");
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
