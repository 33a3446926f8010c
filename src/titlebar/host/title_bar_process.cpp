#include "titlebar/host/title_bar_process.hpp"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "glib/g_text.hpp"
#include "titlebar/protocol/title_bar_error.hpp"
#include "titlebar/protocol/title_bar_request.hpp"

namespace tallowmere {
namespace {

// The descriptor the channel gets in the child.
constexpr int kChildChannelFd = 3;
// The running executable itself: no search path is involved and a replaced file on disk does
// not matter.
constexpr const char* kOwnExecutable = "/proc/self/exe";

// Runs in the child between fork and exec: only async-signal-safe calls.
void beforeExec(gpointer parentPid) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != static_cast<pid_t>(GPOINTER_TO_INT(parentPid))) ::_exit(1);
}

// The bar opens its display through the window's own backend, so that both read the same
// settings (fonts, scale, theme) and the bar never prefers one the window does not use.
std::unique_ptr<gchar*, decltype(&g_strfreev)> barEnvironment() {
  gchar** env = g_get_environ();
  GdkDisplay* display = gdk_display_get_default();
  const char* backend = nullptr;
  if (display != nullptr && GDK_IS_WAYLAND_DISPLAY(display)) backend = "wayland";
  if (display != nullptr && GDK_IS_X11_DISPLAY(display)) backend = "x11";
  if (backend != nullptr) env = g_environ_setenv(env, "GDK_BACKEND", backend, TRUE);
  return {env, &g_strfreev};
}

std::string programName() {
  const GText path(g_file_read_link(kOwnExecutable, nullptr));
  return path ? path.get() : "tallowmere";
}

}  // namespace

StartedTitleBar startTitleBarProcess(int height) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    throw TitleBarError(std::string("cannot make the title bar's channel: ") +
                        std::strerror(errno));
  }
  UniqueFd ours(ends[0]);
  UniqueFd theirs(ends[1]);

  std::vector<std::string> words{kOwnExecutable, programName()};
  for (auto& arg : titleBarArgs({kChildChannelFd, height})) words.push_back(std::move(arg));
  std::vector<gchar*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const gint sourceFds[] = {theirs.get()};
  const gint targetFds[] = {kChildChannelFd};
  const auto env = barEnvironment();
  GPid pid = 0;
  GError* error = nullptr;
  // Standard output stays shared: the log's lines are written whole by every instance.
  const gboolean started = g_spawn_async_with_pipes_and_fds(
      nullptr, argv.data(), env.get(),
      static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_FILE_AND_ARGV_ZERO), &beforeExec,
      GINT_TO_POINTER(::getpid()), -1, -1, -1, sourceFds, targetFds, 1, &pid, nullptr, nullptr,
      nullptr, &error);
  if (!started) {
    std::string message = "cannot start the title bar: ";
    message += error ? error->message : "unknown reason";
    g_clear_error(&error);
    throw TitleBarError(message);
  }
  return StartedTitleBar{pid, std::move(ours)};
}

}  // namespace tallowmere
