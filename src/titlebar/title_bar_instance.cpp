#include "titlebar/title_bar_instance.hpp"

#include <fcntl.h>
#include <gdk/gdk.h>
#include <glib-unix.h>
#include <glibmm/exceptionhandler.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/plug.h>
#include <sys/prctl.h>

#include <csignal>

#include "platform/gtk/main_loop.hpp"
#include "platform/gtk/stdout_log.hpp"
#include "platform/unique_fd.hpp"
#include "titlebar/scoped_connection.hpp"
#include "titlebar/seqpacket_channel.hpp"
#include "titlebar/title_bar_error.hpp"
#include "titlebar/title_bar_protocol.hpp"
#include "titlebar/title_bar_view.hpp"

namespace tallowmere {
namespace {

class TitleBarInstance {
 public:
  TitleBarInstance(UniqueFd channel, int height)
      : channel_(std::move(channel)),
        loop_(Glib::MainLoop::create()),
        view_(height, [this](BarCommand command) { send(command); }) {
    plug_.set_size_request(-1, height);
    plug_.add(view_.widget());
    // The window sent its current state as it started us: the bar appears showing it.
    applyWaiting();
    // Realised but not embedded: the window adds it to its socket by id, so the plug's
    // accessible is published before the window's socket ever sees it.
    gtk_widget_realize(GTK_WIDGET(plug_.gobj()));
    embedded_ = ScopedConnection(plug_.signal_embedded().connect([this] {
      // What the window has sent by now is shown before the bar's first drawing there.
      applyWaiting();
      runGuarded([this] { plug_.show(); });
    }));
    // The socket went away (its window closed): the plug is asked to close.
    deleted_ = ScopedConnection(plug_.signal_delete_event().connect([this](GdkEventAny*) {
      loop_->quit();
      return true;
    }));

    channelWatch_ = SourceGuard(g_unix_fd_add(
        channel_.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint, GIOCondition, gpointer self) -> gboolean {
          return static_cast<TitleBarInstance*>(self)->onChannel() ? G_SOURCE_CONTINUE
                                                                   : G_SOURCE_REMOVE;
        },
        this));

    const auto id = static_cast<std::uint32_t>(plug_.get_id());
    if (id == 0) throw TitleBarError("the title bar's plug has no window");
    send(PlugReady{id});
  }

  void run() { loop_->run(); }

 private:
  // False once the channel has closed: the window is gone and so is the bar.
  bool onChannel() {
    const DrainEnd end = applyWaiting();
    if (end == DrainEnd::PeerClosed) {
      channelWatch_.forget();
      loop_->quit();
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
                              } else if (const auto progress = parseProgressMessage(datagram)) {
                                view_.showProgress(*progress);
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
  Glib::RefPtr<Glib::MainLoop> loop_;
  Gtk::Plug plug_;
  TitleBarView view_;
  SourceGuard channelWatch_;
  ScopedConnection embedded_;
  ScopedConnection deleted_;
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
    if (!gtk_init_check(nullptr, nullptr)) {
      throw TitleBarError("cannot open the display for the title bar");
    }
    Gtk::Main::init_gtkmm_internals();
    // Errors that escape the toolkit's signal handlers are logged there and drawing goes on.
    Glib::add_exception_handler(&logUnhandled);

    TitleBarInstance bar(std::move(channel), request.height);
    bar.run();
  } catch (...) {
    logUnhandled();
  }
}

}  // namespace tallowmere
