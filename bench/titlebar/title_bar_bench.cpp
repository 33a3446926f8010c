// How long a title-bar instance takes from spawn to its first frame on screen, how long from a
// press on one of its buttons to the pressed state on screen, and its memory once drawn. This
// program is a bare host: it passes the band's size, copies the frames the bar hands over into
// a window of its own and forwards a press and a release on the Reload button, as the web-view
// window does; "on screen" is the X server's damage report on that window.
// Usage: title_bar_bench <tallowmere> [rounds [--samples]]   (needs an X display)
// --samples also prints each measurement, as `sample <first frame ms> <click median ms>
// <PSS kB>`.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "titlebar/protocol/frame_buffers.hpp"
#include "titlebar/protocol/seqpacket_channel.hpp"
#include "titlebar/protocol/title_bar_protocol.hpp"

namespace {

using namespace tallowmere;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640;
constexpr int kHeight = 40;
constexpr int kClicks = 20;

// One round's state, on measure()'s stack, which the callbacks reach through current. A press runs
// through it in order: pressed is set, onFrame() sets framePending, and the damage event clears
// both and records the time.
struct Round {
  int channel = -1;
  GtkWidget* area = nullptr;
  ReceivedBuffers buffers;
  cairo_surface_t* picture = nullptr;
  Tooltips tips;
  Clock::time_point spawned;
  std::optional<Clock::time_point> firstOnScreen;
  std::optional<Clock::time_point> pressed;  // a press was sent and its frame is awaited
  bool framePending = false;                 // a frame was copied and awaits the screen
  std::vector<double> clickMs;
  std::vector<double> frameMs;  // press to the frame's arrival, before the host paints it
  int reloads = 0;
  GMainLoop* loop = nullptr;
  Damage damage = 0;
  int damageEventBase = 0;
};

Round* current = nullptr;

double msSince(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void quitSoon() {
  if (current) g_main_loop_quit(current->loop);
}

// Damage is reported only when the region goes from empty to non-empty, so each report must be
// subtracted or no other would follow. Damage with no frame pending, such as the window's own
// first drawing, is emptied but not timed. The release's frames find pressed empty and are not
// timed either.
GdkFilterReturn onXEvent(GdkXEvent* xevent, GdkEvent*, gpointer) {
  auto* event = static_cast<XEvent*>(xevent);
  if (current == nullptr || event->type != current->damageEventBase + XDamageNotify) {
    return GDK_FILTER_CONTINUE;
  }
  XDamageSubtract(event->xany.display, current->damage, None, None);
  if (!current->framePending) return GDK_FILTER_CONTINUE;
  current->framePending = false;
  if (!current->firstOnScreen) {
    current->firstOnScreen = Clock::now();
    quitSoon();
  } else if (current->pressed) {
    current->clickMs.push_back(msSince(*current->pressed));
    current->pressed.reset();
    quitSoon();
  }
  return GDK_FILTER_CONTINUE;
}

void send(const WindowMessage& message) {
  sendDatagram(current->channel, encodeWindowMessage(message));
}

// Copies only the changed rectangles, so the picture has to last the whole round and keep what
// earlier frames drew. The buffer is released only after the copy. A frame that fails check() is
// dropped without a release.
void onFrame(const FrameReady& frame) {
  if (!current->buffers.check(frame).empty()) return;
  const auto& held = *current->buffers.find(frame.id);
  const int width = static_cast<int>(held.offer.width);
  const int height = static_cast<int>(held.offer.height);
  if (current->picture == nullptr) {
    current->picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  }
  // Cairo wants a flush before its pixels are written directly, and mark_dirty afterwards.
  cairo_surface_flush(current->picture);
  unsigned char* target = cairo_image_surface_get_data(current->picture);
  const int stride = cairo_image_surface_get_stride(current->picture);
  for (const PixelRect& rect : frame.damage) {
    for (int row = rect.y; row < rect.y + rect.height; ++row) {
      // Four bytes to a pixel, and each side has its own stride: with a target stride of 2560, a
      // rectangle at x 10, y 2 starts at byte 2 * 2560 + 40 = 5160.
      std::memcpy(target + row * stride + rect.x * 4,
                  held.pixels.data() + row * held.offer.stride + rect.x * 4, rect.width * 4);
    }
  }
  cairo_surface_mark_dirty(current->picture);
  send(BufferRelease{frame.id});
  // One arrival per press: with two entries in each list, the third press's first frame makes
  // frameMs three long, and a further one before the screen catches up fails 3 < 3.
  if (current->pressed && current->frameMs.size() < current->clickMs.size() + 1) {
    current->frameMs.push_back(msSince(*current->pressed));
  }
  current->framePending = true;
  gtk_widget_queue_draw(current->area);
}

// A message that doesn't parse is skipped and the draining goes on. The watch stays only while a
// drain ends for want of messages.
gboolean onChannel(gint fd, GIOCondition, gpointer) {
  const DrainEnd end =
      drainDatagramsWithDescriptors(fd, kMaxTitleBarMessageBytes, [](ReceivedDatagram& datagram) {
        const auto message = parseBarMessage(datagram.text);
        if (!message) return Reading::Continue;
        if (const auto* offer = std::get_if<BufferOffer>(&*message)) {
          current->buffers.take(*offer, std::move(datagram.descriptor));
        } else if (const auto* frame = std::get_if<FrameReady>(&*message)) {
          onFrame(*frame);
        } else if (const auto* tips = std::get_if<Tooltips>(&*message)) {
          current->tips = *tips;
        } else if (*message == BarMessage{BarCommand::Reload}) {
          ++current->reloads;
        }
        return Reading::Continue;
      });
  return end == DrainEnd::NothingLeft ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// Runs the loop until the awaited event or the time limit.
bool await(int seconds) {
  const guint timeout = g_timeout_add_seconds(
      seconds,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      current->loop);
  g_main_loop_run(current->loop);
  g_source_remove(timeout);
  return true;
}

// Runs events for the whole time, unlike await(), which an event can end. The iteration doesn't
// block, so the short sleep keeps the loop from spinning.
void settle(int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
}

// PSS divides each shared page among the processes that map it. The colon in the prefix keeps out
// lines such as Pss_Anon; from "Pss:   20480 kB" stol skips the blanks and stops at the unit.
// Answers -1 when no such line is read.
long pssKb(GPid pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
  }
  return -1;
}

struct Sample {
  double firstFrameMs = 0;
  std::vector<double> clickMs;
  std::vector<double> frameMs;
  long pss = 0;
};

// Starts a fresh bar, waits for its first frame, presses Reload kClicks times and reads the memory
// while the bar still runs. Gives nothing when the socket pair or the spawn fails, no frame
// reaches the screen in time, or no tooltip area names Reload.
std::optional<Sample> measure(GtkWidget* window, const char* executable, int damageEventBase) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
  Round round;
  round.channel = ends[0];
  round.damageEventBase = damageEventBase;
  round.loop = g_main_loop_new(nullptr, FALSE);
  round.area = gtk_drawing_area_new();
  gtk_widget_set_size_request(round.area, kWidth, kHeight);
  g_signal_connect(round.area, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) {
                     if (current && current->picture) {
                       cairo_set_source_surface(cr, current->picture, 0, 0);
                       cairo_paint(cr);
                     }
                     return TRUE;
                   }),
                   nullptr);
  gtk_container_add(GTK_CONTAINER(window), round.area);
  gtk_widget_show(round.area);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  // GDK draws child widgets into the top-level's X window, so damage there covers the area.
  round.damage =
      XDamageCreate(display, GDK_WINDOW_XID(gtk_widget_get_window(window)), XDamageReportNonEmpty);
  // Set before settling: the filter passes over reports while this is null, and one left
  // unsubtracted would silence the later ones.
  current = &round;
  settle(100);

  std::string bar = executable;
  std::string marker = "--tallowmere-title-bar", fd = "3", height = std::to_string(kHeight);
  gchar* argv[] = {bar.data(), marker.data(), fd.data(), height.data(), nullptr};
  const gint source[] = {ends[1]};
  const gint target[] = {3};
  GPid pid = 0;
  round.spawned = Clock::now();
  const gboolean started = g_spawn_async_with_pipes_and_fds(
      nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, -1, -1, -1, source,
      target, 1, &pid, nullptr, nullptr, nullptr, nullptr);
  // The bar has its own copy; with this one open, the host's end would never see the bar hang up.
  close(ends[1]);
  std::optional<Sample> sample;
  if (started) {
    // Sent without waiting for the bar to be ready: the messages queue in the socket until it
    // reads them.
    send(BandSize{kWidth, kHeight, 1});
    send(BandPlace{0, 0});
    const guint watch = g_unix_fd_add(ends[0], G_IO_IN, onChannel, nullptr);
    await(10);
    // The bar's own tooltip areas tell where the button is, so no layout is assumed here. For an
    // area at x 70, 30 wide, the press lands at 85.
    const auto reload =
        std::find_if(round.tips.areas.begin(), round.tips.areas.end(),
                     [](const TooltipArea& tip) { return tip.text.rfind("Reload", 0) == 0; });
    if (round.firstOnScreen && reload != round.tips.areas.end()) {
      const int x = reload->area.x + reload->area.width / 2;
      const int y = reload->area.y + reload->area.height / 2;
      // The hover gets its time on screen first, so that its frames aren't taken for the pressed
      // state.
      send(PointerInput{PointerKind::Enter, x, y, 0, 0, 0});
      settle(300);
      for (int i = 0; i < kClicks; ++i) {
        round.pressed = Clock::now();
        send(PointerInput{PointerKind::Press, x, y, 1, 0, 0});
        await(5);
        // Still set after a time-out; cleared here, the press can't be charged with the release's
        // frame.
        round.pressed.reset();
        send(PointerInput{PointerKind::Release, x, y, 1, GDK_BUTTON1_MASK, 0});
        settle(400);  // both processes idle again, the button's transitions over
      }
      sample = Sample{
          std::chrono::duration<double, std::milli>(*round.firstOnScreen - round.spawned).count(),
          round.clickMs, round.frameMs, pssKb(pid)};
    }
    g_source_remove(watch);
  }
  // Comes first, as the X filter and the draw handler would otherwise reach a round being taken
  // apart.
  current = nullptr;
  XDamageDestroy(display, round.damage);
  close(ends[0]);
  if (started) {
    kill(pid, SIGTERM);
    // Reaps the child, which the spawn flag left to us, and holds the next round until this bar
    // has ended.
    waitpid(pid, nullptr, 0);
    g_spawn_close_pid(pid);
  }
  if (round.picture) cairo_surface_destroy(round.picture);
  gtk_widget_destroy(round.area);
  g_main_loop_unref(round.loop);
  return sample;
}

// Sorts its own copy. The index is share times count, cut to a whole number and kept below the
// count: of ten values, 0.5 picks the sixth smallest and 0.95 the largest. An empty list gives 0.
double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <tallowmere> [rounds [--samples]]\n", argv[0]);
    return 2;
  }
  // Text that isn't a number reads as 0 and so becomes one round.
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  const bool printSamples = argc > 3 && std::string(argv[3]) == "--samples";
  // Must precede the toolkit's initialisation; the X calls below need an X11 display.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  int damageEventBase = 0;
  int damageErrorBase = 0;
  if (!XDamageQueryExtension(display, &damageEventBase, &damageErrorBase)) return 1;
  gdk_window_add_filter(nullptr, onXEvent, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  // Shown before the rounds, as measure() needs its X window to exist.
  gtk_widget_show(window);

  std::vector<double> first, clicks, frames, pss;
  for (int i = 0; i < rounds; ++i) {
    if (auto sample = measure(window, argv[1], damageEventBase)) {
      first.push_back(sample->firstFrameMs);
      // Clicks are pooled over the rounds, so ten full rounds give 200 of them but ten first
      // frames; a failed round adds nothing.
      clicks.insert(clicks.end(), sample->clickMs.begin(), sample->clickMs.end());
      frames.insert(frames.end(), sample->frameMs.begin(), sample->frameMs.end());
      pss.push_back(static_cast<double>(sample->pss) / 1024.0);
      if (printSamples) {
        std::printf("sample %.3f %.3f %ld\n", sample->firstFrameMs,
                    percentile(sample->clickMs, 0.5), sample->pss);
      }
    }
  }
  std::printf("%-34s %8s %10s %10s\n", "title bar (frames)", "samples", "median", "p95");
  std::printf("%-34s %8zu %10.1f %10.1f\n", "spawn to first frame on screen (ms)", first.size(),
              percentile(first, 0.5), percentile(first, 0.95));
  std::printf("%-34s %8zu %10.1f %10.1f\n", "press to pressed on screen (ms)", clicks.size(),
              percentile(clicks, 0.5), percentile(clicks, 0.95));
  std::printf("%-34s %8zu %10.1f %10.1f\n", "press to pressed frame sent (ms)", frames.size(),
              percentile(frames, 0.5), percentile(frames, 0.95));
  std::printf("%-34s %8zu %10.1f %10.1f\n", "bar PSS once drawn (MB)", pss.size(),
              percentile(pss, 0.5), percentile(pss, 0.95));
  return 0;
}
