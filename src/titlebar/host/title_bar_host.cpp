/*
 * Runs the title bar in a process of its own and stands in for it in the window: a band widget
 * paints the frames that process sends and passes it pointer, key, focus and geometry events over
 * a datagram channel. What comes back is checked, then either changes the band or calls the
 * window's commands. The window's state is kept on this side, so start() can bring a fresh process
 * up to date, and onBarExited() calls it again while the restart budget allows. Signal handlers
 * and timers hold a bare pointer to Impl, so they are dropped before it goes.
 */
#include "titlebar/host/title_bar_host.hpp"

#include <atk/atk.h>
#include <cairo.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "core/async/uncaught_error_report.hpp"
#include "core/restart_budget.hpp"
#include "core/timeline.hpp"
#include "glib/gobject_ref.hpp"
#include "glib/main_loop.hpp"
#include "glib/signal_connection.hpp"
#include "titlebar/host/title_bar_process.hpp"
#include "titlebar/protocol/frame_buffers.hpp"
#include "titlebar/protocol/seqpacket_channel.hpp"
#include "titlebar/protocol/title_bar_protocol.hpp"
#include "titlebar/protocol/title_bar_request.hpp"

namespace tallowmere {
namespace {

// Asked about in onBarExited() before each new start; the first start, from startOnce(), does not
// draw on it.
constexpr std::size_t kMaxRestarts = 3;
constexpr auto kRestartPeriod = std::chrono::seconds(10);
constexpr auto kStateRetryDelay = std::chrono::milliseconds(50);
// The least time between two progress messages to one bar, so about ten a second however often
// updateProgress() is called.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// One line on standard error for each message of the bar's that is refused.
void refuse(const std::string& what) {
  g_printerr("title bar: refused %s\n", what.c_str());
}

// Clean is a case of its own instead of a default, so the compiler can warn of a fault added
// without a text. receive() asks only when the fault is something else.
const char* faultText(DatagramFault fault) {
  switch (fault) {
    case DatagramFault::TooLong:
      return "an over-long datagram";
    case DatagramFault::SeveralDescriptors:
      return "a datagram with more than one descriptor";
    case DatagramFault::ControlCut:
      return "a datagram whose control data was cut";
    case DatagramFault::Clean:
      break;
  }
  return "a datagram";
}

// The band's widget: a drawing area whose accessible has one child, the socket in which the
// bar's accessible tree is embedded.
GQuark socketQuark() {
  // GLib keeps the pointer to the name, not a copy, so it must be a string that lasts as long as
  // the process.
  static const GQuark quark = g_quark_from_static_string("tallowmere-bar-socket");
  return quark;
}

// Borrowed: the accessible holds the reference. Null when nothing is stored under the quark, which
// callers test for.
AtkObject* socketOf(AtkObject* accessible) {
  return static_cast<AtkObject*>(g_object_get_qdata(G_OBJECT(accessible), socketQuark()));
}

// Set by the class init, which GObject runs before the first instance is made, so initialize can
// chain up through it.
gpointer accessibleParentClass = nullptr;

void bandAccessibleClassInit(gpointer klass, gpointer) {
  accessibleParentClass = g_type_class_peek_parent(klass);
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  // The parent's initialize runs first, so the accessible is set up before it becomes the socket's
  // parent. The stored data takes over the reference that atk_socket_new() returned, so there is
  // no unref here.
  atk->initialize = [](AtkObject* accessible, gpointer data) {
    ATK_OBJECT_CLASS(accessibleParentClass)->initialize(accessible, data);
    AtkObject* socket = atk_socket_new();
    atk_object_set_parent(socket, accessible);
    g_object_set_qdata_full(G_OBJECT(accessible), socketQuark(), socket, g_object_unref);
  };
  // The socket counts as a child from the start, whether or not the bar's tree is embedded in it
  // yet.
  atk->get_n_children = [](AtkObject*) -> gint { return 1; };
  // ATK callers drop the reference they get, so the stored socket must be given out with one
  // added.
  atk->ref_child = [](AtkObject* accessible, gint index) -> AtkObject* {
    AtkObject* socket = socketOf(accessible);
    if (index != 0 || socket == nullptr) return nullptr;
    return ATK_OBJECT(g_object_ref(socket));
  };
}

// A type name can be registered once per process, which the function's static ensures. The sizes
// are the parent's own because no field is added; that is why the socket is kept as keyed data.
GType bandAccessibleType() {
  static const GType type = g_type_register_static_simple(
      GTK_TYPE_WIDGET_ACCESSIBLE, "TallowmereBarBandAccessible", sizeof(GtkWidgetAccessibleClass),
      &bandAccessibleClassInit, sizeof(GtkWidgetAccessible), nullptr, static_cast<GTypeFlags>(0));
  return type;
}

// The accessible type is set for a whole widget class, so the band needs a class of its own:
// setting it on GtkDrawingArea would change other drawing areas too.
GType bandType() {
  static const GType type = g_type_register_static_simple(
      GTK_TYPE_DRAWING_AREA, "TallowmereBarBand", sizeof(GtkDrawingAreaClass),
      [](gpointer klass, gpointer) {
        gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), bandAccessibleType());
      },
      sizeof(GtkDrawingArea), nullptr, static_cast<GTypeFlags>(0));
  return type;
}

struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfaceOwner = std::unique_ptr<cairo_surface_t, SurfaceFree>;

// One running title-bar instance as the window sees it. Dropping it closes the channel, asks
// the instance to end and leaves it to be reaped.
class RunningBar {
 public:
  explicit RunningBar(StartedTitleBar started)
      : pid_(started.pid), channel_(std::move(started.channel)) {}
  // A copy would signal and reap the same pid a second time.
  RunningBar(const RunningBar&) = delete;
  RunningBar& operator=(const RunningBar&) = delete;
  // The watch goes before the descriptor, so the main loop does not poll a closed number that may
  // be in use again. The exit watch leads back into Impl, which may be on its way out, so one
  // without data replaces it. After exited() none of this runs, since the pid may by then belong
  // to another process.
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
  // Negative once the channel has closed, which senders test for.
  int channel() const { return channel_.get(); }
  ReceivedBuffers buffers;
  bool embedded = false;  // its accessible tree, once
  bool drawn = false;     // its first frame is on screen
  // What this instance was last told. Being empty in a new bar, they make sendGeometry() tell a
  // restarted one its size and place even though neither changed.
  std::optional<BandSize> sentSize;
  std::optional<BandPlace> sentPlace;

  // Apart from the constructor because the sources are made from the pid and channel of a bar that
  // already exists.
  void watch(SourceGuard channelWatch, SourceGuard exitWatch) {
    channelWatch_ = std::move(channelWatch);
    exitWatch_ = std::move(exitWatch);
  }
  // Called from within the channel watch's own callback, which then returns G_SOURCE_REMOVE:
  // forget() leaves the removal to GLib. A bar without a channel is of no use, so it is told to
  // end, but the object stays until the exit watch reports the end and onBarExited() clears it
  // away.
  void channelClosed() {
    channelWatch_.forget();
    channel_.reset();
    if (running_) ::kill(pid_, SIGTERM);
  }
  // GLib has reaped the child by the time its watch calls, so the pid is no longer ours to signal;
  // clearing running_ keeps the destructor from doing so. The watch ends by itself after this call
  // and is only forgotten.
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

// Its address is given to signal handlers and timers, so it must not move; the host holds it
// behind a pointer. Site, state, zoom and progress are kept here and not in RunningBar, and so
// outlast a bar that dies.
struct TitleBarHost::Impl {
  Impl(Gtk::Box& band, int height, TitleBarCommands& commands)
      : height(height), commands(commands) {
    GtkWidget* widget = surface.get();
    gtk_widget_set_size_request(widget, -1, height);
    gtk_widget_set_can_focus(widget, TRUE);
    gtk_widget_add_events(widget, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                      GDK_BUTTON_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK |
                                      GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK |
                                      GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    // Connected before the band is packed and shown, so that its first realize and size-allocate
    // are not missed.
    connect();
    gtk_box_pack_start(band.gobj(), widget, TRUE, TRUE, 0);
    gtk_widget_show(widget);
  }

  // Destroying the widget can emit signals of its own, so the handlers go first. The two on the
  // toplevel are on an object that may live longer than the band.
  ~Impl() {
    toplevelActive.disconnect();
    toplevelFocus.disconnect();
    connections.clear();
    bar.reset();
    gtk_widget_destroy(surface.get());
  }

  void connect() {
    GtkWidget* widget = surface.get();
    // The + turns a lambda without captures into a plain function pointer, which G_CALLBACK can
    // cast; Impl comes back through the data argument.
    const auto on = [&](const char* signal, GCallback handler) {
      connections.emplace_back(widget, signal, handler, this);
    };
    on("draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer self) -> gboolean {
         static_cast<Impl*>(self)->paint(cr);
         return TRUE;
       }));
    // Size, scale and mapping can each change what the bar must know. sendGeometry() compares with
    // what was last sent, so a needless call sends nothing.
    on("size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer self) {
         static_cast<Impl*>(self)->sendGeometry();
       }));
    on("notify::scale-factor", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
         static_cast<Impl*>(self)->sendGeometry();
       }));
    on("map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
         static_cast<Impl*>(self)->sendGeometry();
         return FALSE;
       }));
    // Crossings and motions have no button of their own and are sent with 0; GDK numbers real
    // buttons from 1.
    on("enter-notify-event",
       G_CALLBACK(+[](GtkWidget*, GdkEventCrossing* event, gpointer self) -> gboolean {
         static_cast<Impl*>(self)->forwardPointer(PointerKind::Enter, event->x, event->y, 0,
                                                  event->state, event->time);
         return TRUE;
       }));
    on("leave-notify-event",
       G_CALLBACK(+[](GtkWidget*, GdkEventCrossing* event, gpointer self) -> gboolean {
         static_cast<Impl*>(self)->forwardPointer(PointerKind::Leave, event->x, event->y, 0,
                                                  event->state, event->time);
         return TRUE;
       }));
    on("motion-notify-event",
       G_CALLBACK(+[](GtkWidget*, GdkEventMotion* event, gpointer self) -> gboolean {
         static_cast<Impl*>(self)->forwardPointer(PointerKind::Motion, event->x, event->y, 0,
                                                  event->state, event->time);
         return TRUE;
       }));
    // For a double click GDK adds a GDK_2BUTTON_PRESS to the two plain presses, on this same
    // signal. It is consumed here but not sent on.
    on("button-press-event",
       G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
         // The bar counts double clicks itself, from the single presses.
         if (event->type == GDK_BUTTON_PRESS) {
           // The bar places its presses on the screen by the band's origin, which the window
           // may have moved since: a drag or a menu starts where the pointer is.
           static_cast<Impl*>(self)->sendGeometry();
           static_cast<Impl*>(self)->forwardPointer(PointerKind::Press, event->x, event->y,
                                                    event->button, event->state, event->time);
         }
         return TRUE;
       }));
    on("button-release-event",
       G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
         static_cast<Impl*>(self)->forwardPointer(PointerKind::Release, event->x, event->y,
                                                  event->button, event->state, event->time);
         return TRUE;
       }));
    // The window's shortcuts have had their turn: what reaches the band is the bar's.
    on("key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) {
         return static_cast<Impl*>(self)->forwardKey(event) ? TRUE : FALSE;
       }));
    on("key-release-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) {
         return static_cast<Impl*>(self)->forwardKey(event) ? TRUE : FALSE;
       }));
    // The keyboard came back to the band some other way (the window activated again): the bar
    // picks its first button should it have lost its own.
    on("focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEventFocus*, gpointer self) -> gboolean {
         auto* impl = static_cast<Impl*>(self);
         // takeFocus() sends First or Last itself after its grab. Without the flag, entering
         // backwards would send First and then Last.
         if (!impl->takingFocus) impl->sendToBar(FocusInput::First);
         return FALSE;
       }));
    // The bar looks like part of an active window while the window is one, wherever its focus.
    on("realize", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
         auto* impl = static_cast<Impl*>(self);
         // On X11, a native window of its own, as the embedded bar's socket had: without one,
         // the page's overlays (the link's address moved aside) report where they stood
         // before. Elsewhere it would be a surface of its own for nothing.
         if (GDK_IS_X11_WINDOW(gtk_widget_get_window(widget))) {
           gdk_window_ensure_native(gtk_widget_get_window(widget));
         }
         // Looked up at realize, when the band is inside its window; at construction its box may
         // not be in one yet.
         impl->toplevelActive =
             SignalConnection(gtk_widget_get_toplevel(widget), "notify::is-active",
                              G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                                static_cast<Impl*>(data)->sendActivity();
                              }),
                              impl);
         // The keyboard left the band for another control of the window.
         impl->toplevelFocus =
             SignalConnection(gtk_widget_get_toplevel(widget), "set-focus",
                              G_CALLBACK(+[](GtkWindow*, GtkWidget* focus, gpointer data) {
                                auto* self = static_cast<Impl*>(data);
                                // The focus is null when the window has no focus widget left,
                                // which counts as away too.
                                if (focus != self->surface.get()) self->sendToBar(FocusInput::Away);
                              }),
                              impl);
         // The connection reports later changes only, so the present value is sent now.
         impl->sendActivity();
       }));
    // The window's focus chain (Tab from the page) enters the bar at its first or last button.
    on("focus", G_CALLBACK(+[](GtkWidget* widget, GtkDirectionType direction, gpointer self) {
         auto* impl = static_cast<Impl*>(self);
         // With the keyboard already on the band, FALSE lets the focus chain move on past it; TRUE
         // would hold Tab here. The move that FocusLeft starts in dispatch() relies on this.
         if (gtk_widget_has_focus(widget)) return FALSE;
         // Shift+Tab arrives as GTK_DIR_TAB_BACKWARD and so enters at the last button.
         const bool backward = direction == GTK_DIR_TAB_BACKWARD || direction == GTK_DIR_UP ||
                               direction == GTK_DIR_LEFT;
         return impl->takeFocus(backward ? FocusEnd::Last : FocusEnd::First) ? TRUE : FALSE;
       }));
    on("query-tooltip",
       G_CALLBACK(+[](GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tooltip, gpointer self) {
         return static_cast<Impl*>(self)->queryTooltip(x, y, tooltip) ? TRUE : FALSE;
       }));
  }

  // The picture carries its device scale, so it is placed in widget units: 2400 pixels at scale 2
  // cover 1200 units.
  void paint(cairo_t* cr) {
    if (picture) {
      cairo_set_source_surface(cr, picture.get(), 0, 0);
      cairo_paint(cr);
      return;
    }
    // Until the bar's first frame, the band shows what the bar's own background will be, so
    // that the bar's arrival does not flash.
    GdkRGBA colour;
    if (!gtk_style_context_lookup_color(gtk_widget_get_style_context(surface.get()),
                                        "theme_bg_color", &colour)) {
      return;
    }
    gdk_cairo_set_source_rgba(cr, &colour);
    cairo_paint(cr);
  }

  // A message is dropped when there is no bar or its channel has closed, so callers need no test
  // of their own. The outcome of the send is not looked at; sendState() is the one that tries
  // again.
  void sendToBar(const WindowMessage& message) {
    if (bar && bar->channel() >= 0) sendDatagram(bar->channel(), encodeWindowMessage(message));
  }

  void sendGeometry() {
    if (!bar || bar->channel() < 0) return;
    GtkWidget* widget = surface.get();
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    // GTK gives a widget a 1 by 1 allocation until its first real one, and before realize there is
    // no GDK window to ask for an origin.
    if (allocation.width <= 1 || !gtk_widget_get_realized(widget)) return;
    // Kept within the protocol's limits: a band wider than kMaxBarWidth is reported as just that
    // wide.
    const BandSize size{
        static_cast<std::uint32_t>(std::min<int>(allocation.width, kMaxBarWidth)),
        static_cast<std::uint32_t>(std::min<int>(allocation.height, kMaxTitleBarHeight)),
        static_cast<std::uint32_t>(
            std::clamp<int>(gtk_widget_get_scale_factor(widget), 1, kMaxBarScale))};
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    const BandPlace place{x, y};
    // An empty optional differs from any value, so a new bar gets both messages, and later calls
    // send only the one that changed.
    if (bar->sentPlace != place) {
      bar->sentPlace = place;
      sendToBar(place);
    }
    if (bar->sentSize != size) {
      bar->sentSize = size;
      sendToBar(size);
    }
  }

  void forwardPointer(PointerKind kind, double x, double y, guint button, guint state,
                      guint32 time) {
    // Rounded down and not towards zero: 12.7 becomes 12, but -0.5 becomes -1, so a pointer just
    // outside the left edge does not seem to be on the first pixel.
    sendToBar(PointerInput{kind, static_cast<std::int32_t>(std::floor(x)),
                           static_cast<std::int32_t>(std::floor(y)), button, state, time});
  }

  // True means the key was handed over, not that the bar had a use for it; GTK then does nothing
  // more with it. With no open channel the key stays GTK's.
  bool forwardKey(GdkEventKey* event) {
    if (!bar || bar->channel() < 0) return false;
    sendToBar(KeyInput{event->type == GDK_KEY_PRESS, event->keyval, event->hardware_keycode,
                       event->state, event->group, event->time});
    return true;
  }

  bool queryTooltip(int x, int y, GtkTooltip* tooltip) {
    for (const TooltipArea& tip : tooltips.areas) {
      const PixelRect& area = tip.area;
      // The far edges are outside: an area at x 10 with width 20 covers 10 to 29, so neighbours
      // share no pixel. Where areas overlap, the first in the list wins.
      if (x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height) {
        gtk_tooltip_set_text(tooltip, tip.text.c_str());
        const GdkRectangle rect{area.x, area.y, area.width, area.height};
        // Ties the tooltip to this area, so GTK asks again when the pointer leaves it for the next
        // button.
        gtk_tooltip_set_tip_area(tooltip, &rect);
        return true;
      }
    }
    return false;
  }

  // The flag is set before the attempt and stays set if it fails, so a later call does not try
  // again. Restarts go straight to start().
  void startOnce() {
    if (started) return;
    started = true;
    start();
  }

  // Needs bar to be empty, as it is at first and after onBarExited(). If the process cannot be
  // started, bar stays empty and the senders do nothing; no retry follows, since there is no child
  // whose exit would lead to one.
  void start() {
    markTimeline("bar spawned");
    try {
      bar.emplace(startTitleBarProcess(height));
    } catch (...) {
      reportUncaughtAsyncError(std::current_exception());
      return;
    }
    // Hang-up and error are watched as well as input, so the bar's end of the channel closing also
    // wakes onChannel().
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
    sendGeometry();
    // An unrealized band needs no message here: its realize handler sends the activity.
    if (gtk_widget_get_realized(surface.get())) sendActivity();
    // A new bar has seen no progress yet.
    sentProgress.reset();
    progressTimer.reset();
    // A hold left from the last bar would make sendProgress() return at once, and with its timer
    // gone nothing would lift it.
    progressHeld = false;
    sendProgress();
  }

  // exited() must come before the reset, or RunningBar's destructor would signal a pid already
  // reaped. A pending state retry is dropped because start() sends the whole state anyway.
  void onBarExited() {
    bar->exited();
    bar.reset();
    stateRetry.reset();
    // The band shows its background until a successor draws: nothing of the dead bar stays.
    picture.reset();
    tooltips = {};
    gtk_widget_queue_draw(surface.get());
    // Once the budget refuses, the band stays as plain background.
    if (restarts.tryRestart(RestartBudget::Clock::now())) start();
  }

  // False once the channel has closed.
  bool onChannel() {
    // One wake-up may bring several datagrams. Handling one can end the bar or its channel, so
    // both are looked at again before the next is read.
    const DrainEnd end = drainDatagramsWithDescriptors(
        bar->channel(), kMaxTitleBarMessageBytes, [this](ReceivedDatagram& datagram) {
          receive(datagram);
          return bar && bar->channel() >= 0 ? Reading::Continue : Reading::Stop;
        });
    if (end == DrainEnd::PeerClosed) bar->channelClosed();
    return end == DrainEnd::NothingLeft;
  }

  // Faults of the datagram come first, then its text, then whether a descriptor came exactly when
  // the message calls for one. An unknown message is reported only if it brought a descriptor, and
  // otherwise dropped silently.
  void receive(ReceivedDatagram& datagram) {
    if (datagram.fault != DatagramFault::Clean) {
      refuse(faultText(datagram.fault));
      return;
    }
    const auto message = parseBarMessage(datagram.text);
    if (!message) {
      if (datagram.descriptor.valid()) refuse("a descriptor on an unknown message");
      return;
    }
    if (carriesDescriptor(*message) != datagram.descriptor.valid()) {
      refuse(datagram.descriptor.valid() ? "a descriptor on a message that takes none"
                                         : "a buffer without its descriptor");
      return;
    }
    dispatch(*message, std::move(datagram.descriptor));
  }

  // Messages about the band itself are dealt with first and return; what remains are the presses
  // and commands that call into the window.
  void dispatch(const BarMessage& message, UniqueFd descriptor) {
    if (const auto* offer = std::get_if<BufferOffer>(&message)) {
      const std::string refused = bar->buffers.take(*offer, std::move(descriptor));
      if (!refused.empty()) refuse(refused);
      return;
    }
    if (const auto* frame = std::get_if<FrameReady>(&message)) {
      showFrame(*frame);
      return;
    }
    if (const auto* left = std::get_if<FocusLeft>(&message)) {
      GtkWidget* widget = surface.get();
      // The focus may have moved on while the message was under way; moving it now would take it
      // from another control.
      if (!gtk_widget_is_focus(widget)) return;
      // Asked of the toplevel, so the search goes on from the band to the control after or before
      // it.
      gtk_widget_child_focus(gtk_widget_get_toplevel(widget),
                             *left == FocusLeft::Next ? GTK_DIR_TAB_FORWARD : GTK_DIR_TAB_BACKWARD);
      return;
    }
    if (const auto* tips = std::get_if<Tooltips>(&message)) {
      tooltips = *tips;
      // With no areas left GTK stops asking, and queryTooltip() is not called.
      gtk_widget_set_has_tooltip(surface.get(), !tooltips.areas.empty());
      return;
    }
    if (const auto* accessible = std::get_if<AccessibleReady>(&message)) {
      if (bar->embedded) return;  // one tree per instance
      bar->embedded = true;
      AtkObject* socket = socketOf(gtk_widget_get_accessible(surface.get()));
      if (socket != nullptr) {
        std::string id = accessible->plugId;
        atk_socket_embed(ATK_SOCKET(socket), id.data());
      }
      return;
    }
    // The window's commands may throw, and this runs inside a callback from GLib's C code, which
    // an exception must not cross.
    try {
      if (const auto* press = std::get_if<WindowPress>(&message)) {
        commands.pressOnTitleBar(*press);
        return;
      }
      // BarCommand is the one kind left by now. Any other would make std::get throw, which the
      // catch below reports.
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
        case BarCommand::ZoomReset:
          commands.resetZoom();
          break;
        case BarCommand::Close:
          commands.closeWindow();
          break;
        case BarCommand::Minimize:
          commands.minimizeWindow();
          break;
        case BarCommand::Maximize:
          commands.toggleMaximized();
          break;
      }
    } catch (...) {
      reportUncaughtAsyncError(std::current_exception());
    }
  }

  // Copies the frame's damage into the band's own picture, hands the buffer back and repaints.
  void showFrame(const FrameReady& frame) {
    // What follows leans on this check: find() is dereferenced untested, and the damage rectangles
    // index both pixel arrays directly.
    const std::string refused = bar->buffers.check(frame);
    if (!refused.empty()) {
      refuse(refused);
      return;
    }
    const ReceivedBuffers::Held& held = *bar->buffers.find(frame.id);
    const BufferOffer& offer = held.offer;
    const int width = static_cast<int>(offer.width);
    const int height = static_cast<int>(offer.height);
    // A new picture starts transparent and only damage is copied into it, so the first frame at a
    // new size or scale must damage all of it to show whole.
    if (!picture || cairo_image_surface_get_width(picture.get()) != width ||
        cairo_image_surface_get_height(picture.get()) != height || pictureScale != offer.scale) {
      picture.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
      cairo_surface_set_device_scale(picture.get(), offer.scale, offer.scale);
      pictureScale = offer.scale;
    }
    // Cairo asks for a flush before its pixels are written directly and for a dirty mark
    // afterwards.
    cairo_surface_flush(picture.get());
    unsigned char* target = cairo_image_surface_get_data(picture.get());
    const int targetStride = cairo_image_surface_get_stride(picture.get());
    for (const PixelRect& rect : frame.damage) {
      for (int row = rect.y; row < rect.y + rect.height; ++row) {
        // Row by row, because the two strides may differ. At 4 bytes a pixel, a rectangle at x 10,
        // row 2, width 5 with a stride of 400 starts at byte 840 and copies 20. The row is widened
        // before the multiplication so that the product does not overflow an int.
        std::memcpy(target + static_cast<std::size_t>(row) * targetStride + rect.x * 4,
                    held.pixels.data() + static_cast<std::size_t>(row) * offer.stride + rect.x * 4,
                    static_cast<std::size_t>(rect.width) * 4);
      }
      cairo_surface_mark_dirty_rectangle(picture.get(), rect.x, rect.y, rect.width, rect.height);
    }
    // Sent after the copy: from here on the bar may draw in that buffer again.
    sendToBar(BufferRelease{frame.id});
    gtk_widget_queue_draw(surface.get());
    if (!std::exchange(bar->drawn, true)) markTimeline("bar drawn");
  }

  bool takeFocus(FocusEnd end) {
    // Nothing to focus before the bar has drawn.
    if (!bar || bar->channel() < 0 || !picture) return false;
    GtkWidget* widget = surface.get();
    // The grab can call the focus-in handler before it returns, so the flag has to be up around
    // it.
    takingFocus = true;
    gtk_widget_grab_focus(widget);
    takingFocus = false;
    sendToBar(end == FocusEnd::First ? FocusInput::First : FocusInput::Last);
    return true;
  }

  // In and Out speak of the window, First, Last and Away of the keyboard. A widget outside any
  // window is returned as its own toplevel, hence the type test.
  void sendActivity() {
    GtkWidget* toplevel = gtk_widget_get_toplevel(surface.get());
    const bool active = GTK_IS_WINDOW(toplevel) && gtk_window_is_active(GTK_WINDOW(toplevel));
    sendToBar(active ? FocusInput::In : FocusInput::Out);
  }

  // The chain stops at the first message that would block. If the zoom does not fit, site and
  // state have gone already and go again with it after 50 ms. Other outcomes start no retry, and
  // the reset at the top keeps at most one pending.
  void sendState() {
    stateRetry.reset();
    if (!bar || bar->channel() < 0) return;
    // All go again together should any not fit: the bar shows no site with a stale title.
    if (sendDatagram(bar->channel(), encodeSiteMessage(site)) == SendOutcome::WouldBlock ||
        sendDatagram(bar->channel(), encodeStateMessage(state)) == SendOutcome::WouldBlock ||
        sendDatagram(bar->channel(), encodeZoomMessage(zoom)) == SendOutcome::WouldBlock ||
        sendDatagram(bar->channel(), encodeMaximizedMessage(maximized)) ==
            SendOutcome::WouldBlock) {
      // The bar is behind; the newest state is sent once it has room.
      stateRetry = SourceGuard(callLater(kStateRetryDelay, [this] {
        // This timer has fired and ends by itself, so the reset in sendState() must not find it.
        stateRetry.forget();
        sendState();
      }));
    }
  }

  // The first value goes out at once, and later ones wait. If 10, 20 and 30 come within one
  // interval, 10 is sent, 20 is overwritten, and the timer sends 30. When the timer finds nothing
  // new, no other is set, so an idle bar costs no wake-ups.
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
  GObjectRef<GtkWidget> surface =
      GObjectRef<GtkWidget>::share(GTK_WIDGET(g_object_new(bandType(), nullptr)));
  std::vector<SignalConnection> connections;
  SignalConnection toplevelActive;
  SignalConnection toplevelFocus;
  bool takingFocus = false;
  // A copy of the bar's pixels, so the band can repaint at any time without a buffer from the bar.
  SurfaceOwner picture;
  std::uint32_t pictureScale = 1;
  Tooltips tooltips;
  std::uint32_t progress = 0;
  std::optional<std::uint32_t> sentProgress;
  bool progressHeld = false;  // sent lately: the newest waits for the timer
  SourceGuard progressTimer;
  TitleBarState state;
  SiteIdentity site;
  std::uint32_t zoom = kUnzoomedPercent;
  bool maximized = false;
  RestartBudget restarts{kMaxRestarts, kRestartPeriod};
  SourceGuard stateRetry;
  // Empty before the first start, after a failed one and once the process has exited.
  std::optional<RunningBar> bar;
  bool started = false;
};

TitleBarHost::TitleBarHost(Gtk::Box& band, int height, TitleBarCommands& commands) {
  band.set_size_request(-1, height);
  impl_ = std::make_unique<Impl>(band, height, commands);
}

// Defined here because the unique_ptr needs the complete Impl to destroy it.
TitleBarHost::~TitleBarHost() = default;

void TitleBarHost::start() {
  if (impl_) impl_->startOnce();
}

// Kept even while no bar runs, as start() sends it later. An equal value stops here; a changed one
// makes sendState() send all four messages again.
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

void TitleBarHost::updateZoom(std::uint32_t percent) {
  if (!impl_ || impl_->zoom == percent) return;
  impl_->zoom = percent;
  impl_->sendState();
}

void TitleBarHost::updateMaximized(bool maximized) {
  if (!impl_ || impl_->maximized == maximized) return;
  impl_->maximized = maximized;
  impl_->sendState();
}

void TitleBarHost::updateProgress(double fraction) {
  if (!impl_) return;
  // Cut down to whole steps: were kFullProgress 1000, 0.4567 would give 456. Changes smaller than
  // a step often give the same number, which sendProgress() drops.
  impl_->progress = static_cast<std::uint32_t>(std::clamp(fraction, 0.0, 1.0) * kFullProgress);
  impl_->sendProgress();
}

// True while the band is its window's focus widget, even if the window itself is not the active
// one.
bool TitleBarHost::hasFocus() const {
  return impl_ && gtk_widget_is_focus(impl_->surface.get());
}

bool TitleBarHost::takeFocus(FocusEnd end) {
  return impl_ && impl_->takeFocus(end);
}

// Borrowed: the widget is destroyed together with the host.
GtkWidget* TitleBarHost::widget() const {
  return impl_ ? impl_->surface.get() : nullptr;
}

}  // namespace tallowmere
