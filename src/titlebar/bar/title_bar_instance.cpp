#include "titlebar/bar/title_bar_instance.hpp"

#include <fcntl.h>
#include <gdk/gdk.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <sys/prctl.h>

#include <csignal>
#include <memory>

#include "core/facilities/stdout_log.hpp"
#include "core/unique_fd.hpp"
#include "glib/gobject_ref.hpp"
#include "glib/icon_theme.hpp"
#include "glib/main_loop.hpp"
#include "glib/signal_connection.hpp"
#include "titlebar/bar/title_bar_view.hpp"
#include "titlebar/protocol/seqpacket_channel.hpp"
#include "titlebar/protocol/title_bar_error.hpp"
#include "titlebar/protocol/title_bar_protocol.hpp"

namespace tallowmere {
namespace {

class TitleBarInstance {
 public:
  TitleBarInstance(UniqueFd channel, int height)
      : channel_(std::move(channel)),
        loop_(g_main_loop_new(nullptr, FALSE), &g_main_loop_unref),
        view_(height, [this](BarCommand command) { send(command); }) {
    GtkWidget* plug = plug_.get();
    gtk_widget_set_size_request(plug, -1, height);
    gtk_container_add(GTK_CONTAINER(plug), view_.widget());
    // The window sent its current state as it started us: the bar appears showing it.
    applyWaiting();
    // Realised but not embedded: the window adds it to its socket by id, so the plug's
    // accessible is published before the window's socket ever sees it.
    gtk_widget_realize(plug);
    embedded_ =
        SignalConnection(plug, "embedded", G_CALLBACK(+[](GtkPlug* embedded, gpointer self) {
                           // What the window has sent by now is shown before the bar's first
                           // drawing there.
                           static_cast<TitleBarInstance*>(self)->applyWaiting();
                           GtkWidget* shown = GTK_WIDGET(embedded);
                           gtk_widget_show(shown);
                           // The window takes about a frame to map the bar: that time reads
                           // the icon theme, which the first drawing would otherwise wait for.
                           gdk_display_flush(gtk_widget_get_display(shown));
                           readIconThemeIndex(gtk_widget_get_screen(shown));
                         }),
                         this);
    // The socket went away (its window closed): the plug is asked to close.
    deleted_ = SignalConnection(
        plug, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
          g_main_loop_quit(static_cast<TitleBarInstance*>(self)->loop_.get());
          return TRUE;
        }),
        this);

    channelWatch_ = SourceGuard(g_unix_fd_add(
        channel_.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint, GIOCondition, gpointer self) -> gboolean {
          return static_cast<TitleBarInstance*>(self)->onChannel() ? G_SOURCE_CONTINUE
                                                                   : G_SOURCE_REMOVE;
        },
        this));

    const auto id = static_cast<std::uint32_t>(gtk_plug_get_id(GTK_PLUG(plug)));
    if (id == 0) throw TitleBarError("the title bar's plug has no window");
    send(PlugReady{id});
  }

  TitleBarInstance(const TitleBarInstance&) = delete;
  TitleBarInstance& operator=(const TitleBarInstance&) = delete;
  ~TitleBarInstance() {
    embedded_.disconnect();
    deleted_.disconnect();
    // Taken out first: the view disconnects from its widgets before they are disposed.
    gtk_container_remove(GTK_CONTAINER(plug_.get()), view_.widget());
    gtk_widget_destroy(plug_.get());
  }

  void run() { g_main_loop_run(loop_.get()); }

 private:
  // False once the channel has closed: the window is gone and so is the bar.
  bool onChannel() {
    const DrainEnd end = applyWaiting();
    if (end == DrainEnd::PeerClosed) {
      channelWatch_.forget();
      g_main_loop_quit(loop_.get());
    }
    return end == DrainEnd::NothingLeft;
  }

  // Shows every state and progress waiting on the channel.
  DrainEnd applyWaiting() {
    return drainDatagrams(channel_.get(), kMaxTitleBarMessageBytes,
                          [this](std::string_view datagram) {
                            runGuarded([&] {
                              if (const auto state = parseStateMessage(datagram)) {
                                view_.show(*state);
                              } else if (const auto site = parseSiteMessage(datagram)) {
                                view_.showSite(*site);
                              } else if (const auto progress = parseProgressMessage(datagram)) {
                                view_.showProgress(*progress);
                              } else if (const auto zoom = parseZoomMessage(datagram)) {
                                view_.showZoom(*zoom);
                              }
                            });
                            return Reading::Continue;
                          });
  }

  void send(const BarMessage& message) {
    // A lost command only means the window is going away; its channel's end tells us so.
    sendDatagram(channel_.get(), encodeBarMessage(message));
  }

  UniqueFd channel_;
  std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop_;
  TitleBarView view_;
  GObjectRef<GtkWidget> plug_ = GObjectRef<GtkWidget>::share(gtk_plug_new(0));
  SourceGuard channelWatch_;
  SignalConnection embedded_;
  SignalConnection deleted_;
};

void logUnhandled() {
  StdoutLog().write(unhandledErrorMessage(std::current_exception()));
}

}  // namespace

void runTitleBar(const TitleBarRequest& request, pid_t parent) {
  // Started through /proc/self/exe, the instance would show as "exe" in ps and top. Named
  // before the toolkit starts threads, which take the name they are started with.
  ::prctl(PR_SET_NAME, "tallowmere-bar");
  g_set_prgname("tallowmere-bar");

  UniqueFd channel(request.channelFd);
  // Nothing this instance might start should hold the window's channel open.
  ::fcntl(channel.get(), F_SETFD, FD_CLOEXEC);

  // End with the parent, and do not start at all if it has already gone.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) return;

  try {
    g_set_print_handler([](const gchar* text) { g_printerr("%s", text); });
    gdk_set_allowed_backends("x11");
    // The bar never draws with OpenGL; without this the display's setup would load the GL
    // driver, and with a software one a whole compiler, only to choose a visual.
    g_setenv("GDK_GL", "disable", TRUE);
    if (!gtk_init_check(nullptr, nullptr)) {
      throw TitleBarError("cannot open the display for the title bar");
    }

    TitleBarInstance bar(std::move(channel), request.height);
    bar.run();
  } catch (...) {
    logUnhandled();
  }
}

}  // namespace tallowmere
