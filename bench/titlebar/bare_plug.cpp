// The baseline for the title bar's benchmark: a bare GTK 3 program that plugs the same three
// icon buttons into a socket, handing its plug id over the inherited channel the same way.
// Usage: bare_plug <channel fd>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <sys/socket.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int channel = std::atoi(argv[1]);
  if (!gtk_init_check(nullptr, nullptr)) return 1;

  GtkWidget* plug = gtk_plug_new(0);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  for (const char* icon : {"go-previous-symbolic", "go-next-symbolic", "view-refresh-symbolic"}) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    gtk_box_pack_start(GTK_BOX(row), button, FALSE, FALSE, 0);
  }
  gtk_container_add(GTK_CONTAINER(plug), row);
  gtk_widget_set_size_request(plug, -1, 40);
  gtk_widget_show_all(row);
  gtk_widget_realize(plug);
  g_signal_connect(plug, "embedded", G_CALLBACK(gtk_widget_show), nullptr);
  g_signal_connect(plug, "delete-event", G_CALLBACK(gtk_main_quit), nullptr);
  g_unix_fd_add(
      channel, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR),
      [](gint, GIOCondition, gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);

  const std::string message = "plug " + std::to_string(gtk_plug_get_id(GTK_PLUG(plug)));
  if (::send(channel, message.data(), message.size(), MSG_NOSIGNAL) < 0) return 1;
  gtk_main();
  return 0;
}
