#include "titlebar/host/title_bar_host.hpp"

#include <gdk/gdkx.h>
#include <gdkmm/general.h>
#include <glib-unix.h>
#include <gtkmm/socket.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include "core/async/uncaught_error_report.hpp"
#include "core/restart_budget.hpp"
#include "core/timeline.hpp"
#include "glib/main_loop.hpp"
#include "glib/scoped_connection.hpp"
#include "titlebar/host/title_bar_process.hpp"
#include "titlebar/protocol/seqpacket_channel.hpp"
#include "titlebar/protocol/title_bar_protocol.hpp"

namespace tallowmere {
namespace {

constexpr std::size_t kMaxRestarts = 3;
constexpr auto kRestartPeriod = std::chrono::seconds(10);
constexpr auto kStateRetryDelay = std::chrono::milliseconds(50);
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

bool onX11() {
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

// One running title-bar instance as the window sees it. Dropping it closes the channel, asks
// the instance to end and leaves it to be reaped.
class RunningBar {
 public:
  explicit RunningBar(StartedTitleBar started)
      : pid_(started.pid), channel_(std::move(started.channel)) {}
  RunningBar(const RunningBar&) = delete;
  RunningBar& operator=(const RunningBar&) = delete;
  ~RunningBar() {
    channelWatch_.reset();
    channel_.reset();
    if (running_) {
      exitWatch_.reset();
      ::kill(pid_, SIGTERM);
      // Nothing of the window is left to tell: only reap it.
      g_child_watch_add(
          pid_, [](GPid pid, gint, gpointer) { g_spawn_close_pid(pid); }, nullptr);
    }
  }

  GPid pid() const { return pid_; }
  int channel() const { return channel_.get(); }
  bool plugged = false;

  void watch(SourceGuard channelWatch, SourceGuard exitWatch) {
    channelWatch_ = std::move(channelWatch);
    exitWatch_ = std::move(exitWatch);
  }
  void channelClosed() {
    channelWatch_.forget();
    channel_.reset();
    if (running_) ::kill(pid_, SIGTERM);
  }
  void exited() {
    running_ = false;
    exitWatch_.forget();
    g_spawn_close_pid(pid_);
  }

 private:
  GPid pid_;
  bool running_ = true;  // not yet reaped, so the pid is still ours
  UniqueFd channel_;
  SourceGuard channelWatch_;
  SourceGuard exitWatch_;
};

}  // namespace

struct TitleBarHost::Impl {
  Impl(Gtk::Box& band, int height, TitleBarCommands& commands)
      : height(height), commands(commands) {
    socket.set_size_request(-1, height);
    band.pack_start(socket, Gtk::PACK_EXPAND_WIDGET);
    socket.show();
    // Keep the socket when a bar goes away, so that its successor can plug in.
    plugRemoved = ScopedConnection(socket.signal_plug_removed().connect([] { return true; }));
    realized = ScopedConnection(socket.signal_realize().connect([this] { plugPending(); }));
    // Until the bar is embedded, and while it embeds, the band shows what the bar's own
    // background will be, so that the bar's arrival does not flash.
    drawn = ScopedConnection(socket.signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) { return paintBackground(cr); }, false));
  }

  bool paintBackground(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The bar is a window of its own: it paints the theme's window background.
    Gdk::RGBA colour;
    if (!socket.get_style_context()->lookup_color("theme_bg_color", colour)) return false;
    Gdk::Cairo::set_source_rgba(cr, colour);
    cr->paint();
    return false;
  }

  void startOnce() {
    if (started) return;
    started = true;
    start();
  }

  void start() {
    markTimeline("bar spawned");
    try {
      bar.emplace(startTitleBarProcess(height));
    } catch (...) {
      reportUncaughtAsyncError(std::current_exception());
      return;
    }
    SourceGuard channelWatch(g_unix_fd_add(
        bar->channel(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint, GIOCondition, gpointer self) -> gboolean {
          return static_cast<Impl*>(self)->onChannel() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        this));
    SourceGuard exitWatch(g_child_watch_add(
        bar->pid(), [](GPid, gint, gpointer self) { static_cast<Impl*>(self)->onBarExited(); },
        this));
    bar->watch(std::move(channelWatch), std::move(exitWatch));
    sendState();
    // A new bar has seen no progress yet.
    sentProgress.reset();
    progressTimer.reset();
    progressHeld = false;
    sendProgress();
  }

  void onBarExited() {
    bar->exited();
    bar.reset();
    pendingPlug.reset();
    stateRetry.reset();
    if (restarts.tryRestart(RestartBudget::Clock::now())) start();
  }

  // False once the channel has closed.
  bool onChannel() {
    const DrainEnd end =
        drainDatagrams(bar->channel(), kMaxTitleBarMessageBytes, [this](std::string_view datagram) {
          if (const auto message = parseBarMessage(datagram)) dispatch(*message);
          return bar && bar->channel() >= 0 ? Reading::Continue : Reading::Stop;
        });
    if (end == DrainEnd::PeerClosed) bar->channelClosed();
    return end == DrainEnd::NothingLeft;
  }

  void dispatch(const BarMessage& message) {
    if (const auto* plug = std::get_if<PlugReady>(&message)) {
      if (bar->plugged) return;  // one plug per instance
      bar->plugged = true;
      markTimeline("bar plugged");
      // A state held back by a full channel goes now, so that the bar embeds showing it.
      if (stateRetry.active()) sendState();
      pendingPlug = plug->windowId;
      plugPending();
      return;
    }
    try {
      switch (std::get<BarCommand>(message)) {
        case BarCommand::Back:
          commands.goBack();
          break;
        case BarCommand::Forward:
          commands.goForward();
          break;
        case BarCommand::Reload:
          commands.reload();
          break;
        case BarCommand::Stop:
          commands.stopLoading();
          break;
      }
    } catch (...) {
      reportUncaughtAsyncError(std::current_exception());
    }
  }

  bool takeFocus(FocusEnd end) {
    if (!socket.get_plug_window()) return false;
    // XEmbed's own focus in: the bar's focus chain picks the button, skipping disabled ones.
    return gtk_widget_child_focus(GTK_WIDGET(socket.gobj()), end == FocusEnd::First
                                                                 ? GTK_DIR_TAB_FORWARD
                                                                 : GTK_DIR_TAB_BACKWARD) != FALSE;
  }

  void plugPending() {
    if (!pendingPlug || !socket.get_realized()) return;
    socket.add_id(static_cast<::Window>(*pendingPlug));
    pendingPlug.reset();
  }

  void sendState() {
    stateRetry.reset();
    if (!bar || bar->channel() < 0) return;
    // Both go again together should either not fit: the bar shows no site with a stale title.
    if (sendDatagram(bar->channel(), encodeSiteMessage(site)) == SendOutcome::WouldBlock ||
        sendDatagram(bar->channel(), encodeStateMessage(state)) == SendOutcome::WouldBlock) {
      // The bar is behind; the newest state is sent once it has room.
      stateRetry = SourceGuard(callLater(kStateRetryDelay, [this] {
        stateRetry.forget();
        sendState();
      }));
    }
  }

  void sendProgress() {
    if (progressHeld || sentProgress == progress) return;
    sentProgress = progress;
    progressHeld = true;
    // A progress lost to a full channel is overtaken by the next one.
    if (bar && bar->channel() >= 0) sendDatagram(bar->channel(), encodeProgressMessage(progress));
    progressTimer = SourceGuard(callLater(kProgressInterval, [this] {
      progressTimer.forget();
      progressHeld = false;
      sendProgress();
    }));
  }

  int height;
  TitleBarCommands& commands;
  std::uint32_t progress = 0;
  std::optional<std::uint32_t> sentProgress;
  bool progressHeld = false;  // sent lately: the newest waits for the timer
  SourceGuard progressTimer;
  Gtk::Socket socket;
  TitleBarState state;
  SiteIdentity site;
  RestartBudget restarts{kMaxRestarts, kRestartPeriod};
  std::optional<std::uint32_t> pendingPlug;
  SourceGuard stateRetry;
  std::optional<RunningBar> bar;
  ScopedConnection plugRemoved;
  ScopedConnection realized;
  ScopedConnection drawn;
  bool started = false;
};

TitleBarHost::TitleBarHost(Gtk::Box& band, int height, TitleBarCommands& commands) {
  band.set_size_request(-1, height);
  // XEmbed exists only on X11; elsewhere the band stays empty.
  if (onX11()) impl_ = std::make_unique<Impl>(band, height, commands);
}

TitleBarHost::~TitleBarHost() = default;

void TitleBarHost::start() {
  if (impl_) impl_->startOnce();
}

void TitleBarHost::update(const TitleBarState& state) {
  if (!impl_ || impl_->state == state) return;
  impl_->state = state;
  impl_->sendState();
}

void TitleBarHost::updateSite(const SiteIdentity& site) {
  if (!impl_ || impl_->site == site) return;
  impl_->site = site;
  impl_->sendState();
}

void TitleBarHost::updateProgress(double fraction) {
  if (!impl_) return;
  impl_->progress = static_cast<std::uint32_t>(std::clamp(fraction, 0.0, 1.0) * kFullProgress);
  impl_->sendProgress();
}

bool TitleBarHost::hasFocus() const {
  return impl_ && impl_->socket.is_focus();
}

bool TitleBarHost::takeFocus(FocusEnd end) {
  return impl_ && impl_->takeFocus(end);
}

}  // namespace tallowmere
