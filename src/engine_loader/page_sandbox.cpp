#include "engine_loader/page_sandbox.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "core/page_sandbox_rule.hpp"
#include "glib/gobject_ref.hpp"
#include "glib/main_loop.hpp"

namespace tallowmere {

namespace {

// Where this engine build starts its sandbox and the bus proxy that goes with it.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kBusProxy = "/usr/bin/xdg-dbus-proxy";
// The engine's own switch for running pages without the sandbox.
constexpr const char* kSandboxOff = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";
// Where Flatpak runs the program, it says so in this file.
constexpr const char* kFlatpakInfo = "/.flatpak-info";
constexpr std::chrono::seconds kProbeTimeout{10};
// Where the engine makes a bus proxy's socket, under the user's runtime folder.
constexpr std::string_view kBusProxySocket = "/webkitgtk/bus-proxy-XXXXXX";

// The namespaces and mounts the engine asks of bubblewrap for a page process: where these
// cannot be made, the engine cannot start one (and aborts the program trying).
// clang-format off
constexpr const char* kProbe[] = {
    kBubblewrap,
    "--unshare-uts", "--unshare-pid", "--unshare-net", "--unshare-ipc",
    "--ro-bind", "/usr", "/usr",
    "--ro-bind-try", "/lib", "/lib",
    "--ro-bind-try", "/lib64", "/lib64",
    "--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp",
    "--", "/usr/bin/true",
    nullptr};
// clang-format on

void reportUnusable(const std::string& reason) {
  const std::string problem = "the page sandbox (bubblewrap) cannot start: " + reason + "; " +
                              kSandboxOff + "=1 would run web pages without it, at your own risk";
  g_printerr("Web views are unavailable: %s\n", problem.c_str());
}

// The engine's own rule: set to anything but "0".
bool sandboxSwitchedOff() {
  const char* value = g_getenv(kSandboxOff);
  return value != nullptr && std::strcmp(value, "0") != 0;
}

std::string firstLine(const char* text) {
  std::string line(text ? text : "");
  line = line.substr(0, line.find('\n'));
  while (!line.empty() && g_ascii_isspace(line.back())) line.pop_back();
  return line;
}

struct ProbeCall {
  Promise<bool> promise;
  GObjectRef<GCancellable> cancellable;
  SourceGuard timeout;
  bool timedOut = false;
};

void probeFinished(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ProbeCall> call(static_cast<ProbeCall*>(data));
  call->timeout.reset();
  GSubprocess* process = G_SUBPROCESS(source);
  char* errors = nullptr;
  GErrorOwner error;
  const bool finished =
      g_subprocess_communicate_utf8_finish(process, result, nullptr, &errors, &error.error);
  const std::unique_ptr<char, decltype(&g_free)> errorText(errors, &g_free);
  if (!finished) {
    g_subprocess_force_exit(process);
    if (call->timedOut) {
      reportUnusable(std::string(kBubblewrap) + " did not finish within " +
                     std::to_string(kProbeTimeout.count()) + " seconds");
    } else if (!g_error_matches(error.error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      reportUnusable(std::string("reading what ") + kBubblewrap +
                     " said failed: " + error.error->message);
    }
    call->promise.setValue(false);
    return;
  }
  if (g_subprocess_get_successful(process)) {
    call->promise.setValue(true);
    return;
  }
  std::string reason = firstLine(errorText.get());
  if (reason.empty()) {
    reason = std::string(kBubblewrap) + " failed with status " +
             std::to_string(g_subprocess_get_status(process));
  }
  reportUnusable(reason);
  call->promise.setValue(false);
}

}  // namespace

std::optional<std::string> busProxySocketProblem(std::string_view runtimeDir) {
  // Room for the terminating NUL too.
  constexpr std::size_t room = sizeof(sockaddr_un{}.sun_path) - 1;
  const std::size_t length = runtimeDir.size() + kBusProxySocket.size();
  if (length <= room) return std::nullopt;
  return "the runtime folder's path (XDG_RUNTIME_DIR, " + std::string(runtimeDir) +
         ") is too long for the engine's bus proxy socket: " + std::to_string(length) +
         " bytes, at most " + std::to_string(room);
}

Future<bool> checkPageSandbox() {
  switch (pageSandboxCheck(g_file_test(kFlatpakInfo, G_FILE_TEST_EXISTS), sandboxSwitchedOff())) {
    case PageSandboxCheck::WarnUnsandboxed: {
      static bool warned = false;
      if (!warned) {
        warned = true;
        g_printerr(
            "Warning: %s is set: web pages run unsandboxed, with all of this user's rights\n",
            kSandboxOff);
      }
      return Future<bool>::ready(true);
    }
    case PageSandboxCheck::RelyOnFlatpak:
      return Future<bool>::ready(true);
    case PageSandboxCheck::ProbeBubblewrap:
      break;
  }
  for (const auto& [path, package] :
       {std::pair{kBubblewrap, "bubblewrap"}, std::pair{kBusProxy, "xdg-dbus-proxy"}}) {
    if (!g_file_test(path, G_FILE_TEST_IS_EXECUTABLE)) {
      reportUnusable(std::string(path) + " is missing (install the package " + package + ")");
      return Future<bool>::ready(false);
    }
  }
  // The engine proxies the session bus into the sandbox only where there is one.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) {
    if (auto problem = busProxySocketProblem(g_get_user_runtime_dir())) {
      reportUnusable(*problem);
      return Future<bool>::ready(false);
    }
  }
  GErrorOwner error;
  GObjectRef<GSubprocess> process = GObjectRef<GSubprocess>::adopt(
      g_subprocess_newv(kProbe,
                        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                      G_SUBPROCESS_FLAGS_STDERR_PIPE),
                        &error.error));
  if (!process) {
    reportUnusable(std::string("starting ") + kBubblewrap + " failed: " + error.error->message);
    return Future<bool>::ready(false);
  }
  auto [future, promise] = makePromise<bool>();
  auto call = std::make_unique<ProbeCall>(
      ProbeCall{std::move(promise), GObjectRef<GCancellable>::adopt(g_cancellable_new()), {}});
  // Nobody waits any more: the probe stops. The call lives until its answer, so does this.
  call->promise.onCancel(
      [cancellable = call->cancellable.get()] { g_cancellable_cancel(cancellable); });
  ProbeCall* pending = call.get();
  call->timeout = SourceGuard(callLater(kProbeTimeout, [pending] {
    pending->timeout.forget();
    pending->timedOut = true;
    g_cancellable_cancel(pending->cancellable.get());
  }));
  g_subprocess_communicate_utf8_async(process.get(), nullptr, pending->cancellable.get(),
                                      probeFinished, call.release());
  return std::move(future);
}

}  // namespace tallowmere
