// Side by side, in one run: how long a title-bar instance takes from spawn to its plug being
// added to the window's socket and to its first drawing there, and its memory once drawn.
// The candidates are the real executable's title bar and a bare GTK 3 plug with the same three
// buttons; both get their channel as descriptor 3 and hand over their plug id on it.
// Usage: title_bar_bench <tallowmere> <bare_plug> [rounds [--samples]]   (needs an X display)
// --samples also prints each measurement, as `sample <candidate> <plug-added ms> <drawn ms>
// <RSS kB>` (candidate 0: the title bar, 1: the bare plug), for bench/run to collect.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "titlebar/protocol/title_bar_protocol.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
  double plugAddedMs = 0;
  double drawnMs = 0;
  long rssKb = 0;
};

struct Round {
  GtkWidget* socket = nullptr;
  Clock::time_point spawned;
  std::optional<Clock::time_point> plugAdded;
  std::optional<Clock::time_point> drawn;
  Damage damage = 0;
  int damageEventBase = 0;
  GMainLoop* loop = nullptr;
};

Round* current = nullptr;

GdkFilterReturn onXEvent(GdkXEvent* xevent, GdkEvent*, gpointer) {
  auto* event = static_cast<XEvent*>(xevent);
  if (current && current->damage && !current->drawn &&
      event->type == current->damageEventBase + XDamageNotify) {
    current->drawn = Clock::now();
    g_main_loop_quit(current->loop);
  }
  return GDK_FILTER_CONTINUE;
}

long rssKb(GPid pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

void waitFor(int ms) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add(
      ms,
      [](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

std::optional<Sample> measure(GtkWidget* window, const std::vector<std::string>& command,
                              int damageEventBase) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
  Round round;
  round.damageEventBase = damageEventBase;
  round.loop = g_main_loop_new(nullptr, FALSE);
  round.socket = gtk_socket_new();
  gtk_widget_set_size_request(round.socket, -1, 40);
  gtk_container_add(GTK_CONTAINER(window), round.socket);
  gtk_widget_show(round.socket);
  gtk_widget_realize(round.socket);
  current = &round;

  std::vector<gchar*> argv;
  std::vector<std::string> words = command;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const gint source[] = {ends[1]};
  const gint target[] = {3};
  GPid pid = 0;
  round.spawned = Clock::now();
  const gboolean started = g_spawn_async_with_pipes_and_fds(
      nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, -1, -1, -1,
      source, target, 1, &pid, nullptr, nullptr, nullptr, nullptr);
  close(ends[1]);
  if (!started) {
    // The window holds one socket at a time: the next round needs this one gone.
    current = nullptr;
    close(ends[0]);
    gtk_widget_destroy(round.socket);
    g_main_loop_unref(round.loop);
    return std::nullopt;
  }

  g_signal_connect(round.socket, "plug-added", G_CALLBACK(+[](GtkSocket* socket, gpointer) {
                     current->plugAdded = Clock::now();
                     GdkWindow* plug = gtk_socket_get_plug_window(socket);
                     Display* display = GDK_WINDOW_XDISPLAY(plug);
                     current->damage =
                         XDamageCreate(display, GDK_WINDOW_XID(plug), XDamageReportNonEmpty);
                     XFlush(display);
                   }),
                   nullptr);
  g_unix_fd_add(
      ends[0], G_IO_IN,
      [](gint fd, GIOCondition, gpointer socket) -> gboolean {
        char buffer[256];
        const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0) return G_SOURCE_REMOVE;
        const auto message = tallowmere::parseBarMessage(std::string_view(buffer, got));
        if (message && std::holds_alternative<tallowmere::PlugReady>(*message)) {
          gtk_socket_add_id(GTK_SOCKET(socket), std::get<tallowmere::PlugReady>(*message).windowId);
          return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
      },
      round.socket);
  const guint timeout = g_timeout_add_seconds(
      10,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      round.loop);
  g_main_loop_run(round.loop);
  if (round.drawn) g_source_remove(timeout);

  std::optional<Sample> sample;
  if (round.plugAdded && round.drawn) {
    waitFor(300);  // let it settle before reading its memory
    const auto ms = [&](Clock::time_point t) {
      return std::chrono::duration<double, std::milli>(t - round.spawned).count();
    };
    sample = Sample{ms(*round.plugAdded), ms(*round.drawn), rssKb(pid)};
  }
  if (round.damage) {
    // The plug's window may already be gone, and its damage object with it.
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdkDisplay);
    XDamageDestroy(GDK_DISPLAY_XDISPLAY(gdkDisplay), round.damage);
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
  }
  current = nullptr;
  close(ends[0]);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  g_spawn_close_pid(pid);
  gtk_widget_destroy(round.socket);
  g_main_loop_unref(round.loop);
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <tallowmere> <bare_plug> [rounds [--samples]]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
  const bool printSamples = argc > 4 && std::string(argv[4]) == "--samples";
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  int damageEventBase = 0;
  int damageErrorBase = 0;
  if (!XDamageQueryExtension(display, &damageEventBase, &damageErrorBase)) return 1;
  gdk_window_add_filter(nullptr, onXEvent, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 40);
  gtk_widget_show(window);

  struct Candidate {
    const char* name;
    std::vector<std::string> command;
    std::vector<Sample> samples;
  };
  std::vector<Candidate> candidates{
      {"tallowmere title bar", {argv[1], "--tallowmere-title-bar", "3", "40"}, {}},
      {"bare GTK 3 plug", {argv[2], "3"}, {}},
  };
  // Interleaved, so that both meet the same machine load, and in turns: the first spawn after
  // this host starts (or after whatever ran before it) meets a busier machine than the second.
  for (int i = 0; i < rounds; ++i) {
    for (std::size_t turn = 0; turn < candidates.size(); ++turn) {
      const std::size_t c = i % 2 == 0 ? turn : candidates.size() - 1 - turn;
      if (auto sample = measure(window, candidates[c].command, damageEventBase)) {
        candidates[c].samples.push_back(*sample);
        if (printSamples) {
          std::printf("sample %zu %.3f %.3f %ld\n", c, sample->plugAddedMs, sample->drawnMs,
                      sample->rssKb);
        }
      }
    }
  }

  std::printf("%-22s %7s %18s %15s %10s\n", "candidate", "rounds", "plug-added (ms)", "drawn (ms)",
              "RSS (MB)");
  for (const auto& candidate : candidates) {
    std::vector<double> added, drawn, rss;
    for (const auto& s : candidate.samples) {
      added.push_back(s.plugAddedMs);
      drawn.push_back(s.drawnMs);
      rss.push_back(static_cast<double>(s.rssKb) / 1024.0);
    }
    std::printf("%-22s %7zu %18.1f %15.1f %10.1f\n", candidate.name, candidate.samples.size(),
                median(added), median(drawn), median(rss));
  }
  std::printf("(medians; spawn to plug-added on the socket, to the first drawing in it)\n");
  return 0;
}
