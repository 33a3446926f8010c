#include "titlebar/bar/title_bar_instance.hpp"

#include <fcntl.h>
#include <gdk/gdk.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/prctl.h>

#include <csignal>
#include <memory>

#include "core/facilities/stdout_log.hpp"
#include "core/unique_fd.hpp"
#include "glib/gobject_ref.hpp"
#include "glib/icon_theme.hpp"
#include "glib/main_loop.hpp"
#include "glib/signal_connection.hpp"
#include "titlebar/bar/offscreen_bar.hpp"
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
        view_(height, [this](const BarMessage& message) { send(message, -1); }),
        bar_(view_.widget(),
             [this](const BarMessage& message, int descriptor) { send(message, descriptor); }) {
    // The window sent its current state and size as it started us: the first frame shows them.
    applyWaiting();
    channelWatch_ = SourceGuard(g_unix_fd_add(
        channel_.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint, GIOCondition, gpointer self) -> gboolean {
          return static_cast<TitleBarInstance*>(self)->onChannel() ? G_SOURCE_CONTINUE
                                                                   : G_SOURCE_REMOVE;
        },
        this));
    readIconThemeIndex(gdk_screen_get_default());
  }

  TitleBarInstance(const TitleBarInstance&) = delete;
  TitleBarInstance& operator=(const TitleBarInstance&) = delete;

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

  // Handles every message waiting on the channel.
  DrainEnd applyWaiting() {
    return drainDatagrams(channel_.get(), kMaxTitleBarMessageBytes,
                          [this](std::string_view datagram) {
                            runGuarded([&] {
                              if (const auto state = parseStateMessage(datagram)) {
                                view_.show(*state);
                              } else if (const auto site = parseSiteMessage(datagram)) {
                                view_.showSite(*site);
                              } else if (const auto maximized = parseMaximizedMessage(datagram)) {
                                view_.showMaximized(*maximized);
                              } else if (const auto progress = parseProgressMessage(datagram)) {
                                view_.showProgress(*progress);
                              } else if (const auto zoom = parseZoomMessage(datagram)) {
                                view_.showZoom(*zoom);
                              } else if (const auto message = parseWindowMessage(datagram)) {
                                bar_.handle(*message);
                              }
                            });
                            return Reading::Continue;
                          });
  }

  void send(const BarMessage& message, int descriptor) {
    // A lost message only means the window is going away; its channel's end tells us so.
    const std::string datagram = encodeBarMessage(message);
    if (descriptor >= 0) {
      sendDatagram(channel_.get(), datagram, descriptor);
    } else {
      sendDatagram(channel_.get(), datagram);
    }
  }

  UniqueFd channel_;
  std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop_;
  TitleBarView view_;
  OffscreenBar bar_;
  SourceGuard channelWatch_;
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
    // GDK_BACKEND, set by the window, names the backend the window itself runs on.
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
