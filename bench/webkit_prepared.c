/* The floor of a prepared press: a bare WebKitGTK program that, once its main window is up,
 * makes its context, a hidden web-view window as large as the primary display and its view,
 * whose page process (and with it the network process) starts on an empty page. Its one
 * button, "Open WebView", only shows that window and loads the page: the least a press can do.
 * Engine defaults otherwise, as bench_webkit_bare.
 * Usage: webkit_prepared <url>   (ends when its main window is closed)
 * With TALLOWMERE_TIMELINE=<file>, appends "<event> <wall-clock microseconds>" lines to it, as
 * the program does, for the bench's timeline of the press. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "timeline_mark.h"

static const char* url;
static GtkWidget* web_window;
static WebKitWebView* view;

static void pressed(GtkButton* button, gpointer data) {
  (void)button;
  (void)data;
  mark("press");
  gtk_widget_show_all(web_window);
  webkit_web_view_load_uri(view, url);
}

static gboolean prepare(gpointer data) {
  (void)data;
  WebKitWebContext* context = webkit_web_context_get_default();
  mark("context");
  web_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(web_window), "WebView");
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == NULL) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle screen = {0, 0, 1024, 768};
  if (monitor != NULL) gdk_monitor_get_geometry(monitor, &screen);
  gtk_window_set_default_size(GTK_WINDOW(web_window), screen.width, screen.height);
  g_signal_connect(web_window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), NULL);
  view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  gtk_container_add(GTK_CONTAINER(web_window), GTK_WIDGET(view));
  mark("view");
  /* A view starts its page process for its first load. */
  webkit_web_view_load_html(view, "", NULL);
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    g_printerr("usage: %s <url>\n", argv[0]);
    return 2;
  }
  url = argv[1];
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Prepared WebKit");
  gtk_window_set_default_size(GTK_WINDOW(window), 320, 120);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  GtkWidget* button = gtk_button_new_with_label("Open WebView");
  g_signal_connect(button, "clicked", G_CALLBACK(pressed), NULL);
  gtk_container_add(GTK_CONTAINER(window), button);
  gtk_widget_show_all(window);
  /* At idle: once the main window is up, as the program's warm-up comes after its start. */
  g_idle_add(prepare, NULL);
  gtk_main();
  return 0;
}
