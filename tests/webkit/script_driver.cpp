// Runs scripts through the WebKit facility against real windows and a real page, and prints
// one line per case: "<case>\t<answer>", "<case>\tnone" or "<case>\terror: <message>".
// Usage: webkit_script_driver <landing origin> <untrusted origin> <data folder>, e.g.
// https://landing.test https://untrusted.example /tmp/d

#include <gtk/gtk.h>
#include <gtkmm/application.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "core/async/task_scope.hpp"
#include "core/async/uncaught_error_report.hpp"
#include "engine/webkit_facility.hpp"
#include "engine_loader/engine_presence.hpp"
#include "engine_loader/page_sandbox.hpp"
#include "glib/main_loop.hpp"
#include "titlebar/bar/title_bar_hand_off.hpp"
#include "user_input.hpp"

namespace tallowmere {
namespace {

Future<void> sleepFor(std::chrono::milliseconds delay) {
  auto [future, promise] = makePromise<void>();
  auto shared = std::make_shared<Promise<void>>(std::move(promise));
  callLater(delay, [shared] { shared->setValue(); });
  return std::move(future);
}

void print(const std::string& name, const std::string& text) {
  std::cout << name << '\t' << text << std::endl;
}

// A script's answer as its case's line gives it.
Task<std::string> answerOf(WebKitFacility& facility, WebViewHandle window, std::string script) {
  try {
    auto answer = co_await facility.runScript(window, std::move(script));
    co_return answer ? *answer : "none";
  } catch (const std::exception& e) {
    co_return std::string("error: ") + e.what();
  }
}

Task<void> report(WebKitFacility& facility, WebViewHandle window, std::string name,
                  std::string script) {
  print(name, co_await answerOf(facility, window, std::move(script)));
}

Task<WebViewHandle> openPage(WebKitFacility& facility, const std::string& title,
                             const std::string& folder, const std::string& url) {
  WebViewWindowRequest request{
      .width = 640, .height = 480, .title = title, .titleBarHeight = 40, .dataFolder = folder};
  WebViewHandle window = co_await facility.create(request);
  co_await facility.setApplicationName(window, " Tallowmere/1.0.0");
  co_await facility.navigate(window, url);
  co_return window;
}

// Until the page's title, or the reason no script runs, is `expected`.
Task<void> waitForTitle(WebKitFacility& facility, WebViewHandle window, std::string expected) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (co_await answerOf(facility, window, "document.title") == expected) co_return;
    co_await sleepFor(std::chrono::milliseconds(100));
  }
}

// This process's page processes, as a crash would end them: the driver runs alone in its own
// pid namespace, so every web process there is its own.
void killWebProcesses() {
  GDir* proc = g_dir_open("/proc", 0, nullptr);
  if (proc == nullptr) return;
  while (const char* entry = g_dir_read_name(proc)) {
    const std::string exe = std::string("/proc/") + entry + "/exe";
    char* target = g_file_read_link(exe.c_str(), nullptr);
    if (target != nullptr && g_str_has_suffix(target, "/WebKitWebProcess")) {
      kill(static_cast<pid_t>(std::stol(entry)), SIGKILL);
    }
    g_free(target);
  }
  g_dir_close(proc);
}

struct Case {
  const char* name;
  const char* script;
};

constexpr std::array kValueCases = {
    Case{"string", "'plain text'"},
    Case{"number", "1 + 1"},
    Case{"object", "({a: [1, 'b'], c: null})"},
    Case{"undefined", "undefined"},
    Case{"null", "null"},
    Case{"function", "(function named() {})"},
    Case{"symbol", "Symbol('s')"},
    Case{"cyclic", "(() => { const o = {}; o.self = o; return o; })()"},
    Case{"bigint", "10n"},
    Case{"syntax-error", "1 +"},
    Case{"thrown-error", "throw new Error('boom')"},
    Case{"after-errors", "'still running'"},
    Case{"reference-error", "nosuchname"},
    Case{"thrown-string", "throw 'x'"},
    Case{"thrown-object", "throw {a: 1}"},
    // As with the engine's own evaluation, the page's error handlers see what a script throws.
    Case{"error-handler-set",
         "window.seenErrors = 0; addEventListener('error', () => seenErrors++); 'set'"},
    Case{"thrown-number", "1;\n  throw 5"},
    Case{"error-handler-saw", "seenErrors"},
    Case{"error-on-line-2", "let q = 1;\n nosuch"},
    Case{"nested-order", "({z: 1, a: {y: [{b: 1, a: [2, {d: 0, c: 1}]}], x: null}, m: 'n'})"},
    Case{"json-like-block", "{\"a\": 1}"},
    // The page replaces what the conversion could lean on: its text is not taken.
    Case{"replaced-stringify", "JSON.stringify = () => '{\"forged\":1}'; ({b: 1, a: 2})"},
    Case{"added-to-json", "Object.prototype.toJSON = () => 'forged'; ({b: 1, a: 2})"},
    // A page whose events are broken still gets its scripts run.
    Case{"events-broken", "window.EventTarget = null; 'broken'"},
    Case{"thrown-without-events", "throw 'y'"},
    Case{"value-without-events", "1 + 2"},
};

// The second of the program's probes.
constexpr const char* kProbe = R"(eval({"name": "test", "user_agent": navigator.userAgent}))";

// Runs the probe many times and prints how many answers kept the page's order.
Task<void> repeatProbe(WebKitFacility& facility, WebViewHandle window, std::string name) {
  int ordered = 0;
  std::string last;
  for (int i = 0; i < 50; ++i) {
    try {
      last = (co_await facility.runScript(window, kProbe)).value_or("none");
    } catch (const std::exception& e) {
      last = std::string("error: ") + e.what();
    }
    if (last.starts_with(R"({"name":"test","user_agent":")")) ++ordered;
  }
  print(name, std::to_string(ordered) + " " + last);
}

// Makes the page scrollable, scrolls it a little and records the input it is given.
constexpr const char* kRecordInput =
    "window.seenInput = [];"
    "for (const type of ['wheel', 'mousemove', 'mousedown', 'keydown'])"
    "  addEventListener(type, () => seenInput.push(type), true);"
    "document.documentElement.style.minHeight = '5000px';"
    "scrollTo(0, 100);"
    "scrollY";

// Busy for longer than the window waits before it has the engine check the page, and for less
// than that wait and the engine's own together.
constexpr const char* kBusyScript =
    "(() => { const end = Date.now() + 2000; while (Date.now() < end) {} return 'done'; })()";

Task<void> run(WebKitFacility& facility, std::string origin, std::string untrustedOrigin,
               std::string folder, GMainLoop* loop) {
  print("available", (co_await facility.available()).value_or(false) ? "true" : "false");

  WebViewHandle page = co_await openPage(facility, "Values", folder, origin + "/landing.html");
  co_await waitForTitle(facility, page, "Tallowmere landing");
  co_await repeatProbe(facility, page, "probe-landing");
  for (const Case& c : kValueCases) co_await report(facility, page, c.name, c.script);

  // The user closes a window while a script runs in it, then a probe goes to the closed one.
  WebViewHandle closing = co_await openPage(facility, "Closing", folder, origin + "/landing.html");
  co_await waitForTitle(facility, closing, "Tallowmere landing");
  auto pending = facility.runScript(closing, "while (true) {}");
  co_await sleepFor(std::chrono::milliseconds(300));
  sendUserClose("Closing");
  try {
    auto answer = co_await std::move(pending);
    print("closed-while-running", answer.value_or("none"));
  } catch (const std::exception& e) {
    print("closed-while-running", std::string("error: ") + e.what());
  }
  co_await facility.closed(closing);
  print("closed", "yes");
  co_await report(facility, closing, "after-close", "1 + 1");

  // A script busy for a while but not hung still answers, and the engine's checks on the
  // page meanwhile reach it as no input and move nothing.
  WebViewHandle stuck = co_await openPage(facility, "Stuck", folder, origin + "/landing.html");
  co_await waitForTitle(facility, stuck, "Tallowmere landing");
  co_await report(facility, stuck, "busy-setup", kRecordInput);
  co_await report(facility, stuck, "busy-script", kBusyScript);
  // Scrolling may land a little after the input that caused it.
  co_await sleepFor(std::chrono::milliseconds(500));
  co_await report(facility, stuck, "input-seen-while-busy", "JSON.stringify([seenInput, scrollY])");

  // A page stuck in an endless loop fails its script, and the window ends it and says why:
  // until the user reloads, there is no page to run a script in.
  co_await report(facility, stuck, "endless-loop", "while (true) {}");
  co_await waitForTitle(facility, stuck, "error: This page stopped responding");
  co_await report(facility, stuck, "after-endless-loop", "document.title");
  facility.close(stuck);
  co_await facility.closed(stuck);

  // An untrusted certificate: the engine refuses the page.
  WebViewHandle untrusted =
      co_await openPage(facility, "Untrusted", folder, untrustedOrigin + "/landing.html");
  co_await sleepFor(std::chrono::seconds(3));
  co_await report(facility, untrusted, "untrusted-title", "document.title");
  facility.close(untrusted);
  co_await facility.closed(untrusted);
  co_await sleepFor(std::chrono::seconds(1));

  // The page's web process dies: the window stays, says so, and a reload brings the page back.
  int urls = 0;
  WebViewHandle crashing =
      co_await openPage(facility, "Crashing", folder, origin + "/landing.html");
  facility.addUrlRequestListener(crashing, [&urls](const std::string&) { ++urls; });
  co_await waitForTitle(facility, crashing, "Tallowmere landing");
  auto dying = facility.runScript(crashing, "while (true) {}");
  co_await sleepFor(std::chrono::milliseconds(300));
  const int urlsBeforeCrash = urls;
  killWebProcesses();
  try {
    auto answer = co_await std::move(dying);
    print("crashed-while-running", answer.value_or("none"));
  } catch (const std::exception& e) {
    print("crashed-while-running", std::string("error: ") + e.what());
  }
  co_await waitForTitle(facility, crashing, "error: This page crashed");
  co_await report(facility, crashing, "crash-page-title", "document.title");
  print("urls-for-crash-page", std::to_string(urls - urlsBeforeCrash));
  sendKey("Crashing", GDK_KEY_F5);
  co_await waitForTitle(facility, crashing, "Tallowmere landing");
  co_await report(facility, crashing, "after-reload-title", "document.title");
  print("urls-after-reload", std::to_string(urls - urlsBeforeCrash));
  facility.close(crashing);
  co_await facility.closed(crashing);

  // A page that failed to load shows the window's own page; then, while another page is awaited,
  // that page stays.
  WebViewHandle probes = co_await openPage(facility, "Probes", folder, "https://localhost:1/");
  co_await sleepFor(std::chrono::seconds(3));
  co_await repeatProbe(facility, probes, "probe-failed");
  co_await facility.navigate(probes, origin + "/slow/30/page.html");
  co_await sleepFor(std::chrono::milliseconds(500));
  co_await repeatProbe(facility, probes, "probe-loading");
  facility.close(probes);
  co_await facility.closed(probes);

  g_main_loop_quit(loop);
}

}  // namespace
}  // namespace tallowmere

int main(int argc, char** argv) {
  using namespace tallowmere;
  // Title bars are drawn by another instance of the running executable: this one.
  if (offerTitleBarHandOff(std::vector<std::string>(argv + 1, argv + argc))) return 0;
  if (argc != 4) {
    std::cerr << "usage: " << argv[0] << " <landing origin> <untrusted origin> <data folder>\n";
    return 2;
  }
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  resumeTasksOnMainLoop();
  // Sets up gtkmm, which the windows use; the driver runs its own loop.
  auto application =
      Gtk::Application::create("org.tallowmere.WebKitScriptDriver", Gio::APPLICATION_NON_UNIQUE);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int status = 0;
  {
    WebKitFacility facility(
        [] { return webKitCanRunHere() ? checkPageSandbox() : Future<bool>::ready(false); });
    TaskScope tasks([&status](std::exception_ptr error) {
      std::cerr << "driver failed: " << describeError(error) << "\n";
      status = 1;
    });
    tasks.spawn(run(facility, argv[1], argv[2], argv[3], loop));
    g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  return status;
}
