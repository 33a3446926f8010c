#pragma once

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>
#include <gtkmm/windowgroup.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/future.hpp"
#include "core/facilities/web_view_facility.hpp"
#include "core/hardware_acceleration.hpp"
#include "engine/context/engine_view.hpp"
#include "engine/health/ended_page_panel.hpp"
#include "engine/health/failure_pages.hpp"
#include "engine/health/page_health.hpp"
#include "engine/page_rules/page_policies.hpp"
#include "engine/page_rules/script_dialogs.hpp"
#include "engine/scripts/script_runner.hpp"
#include "engine/window/find_bar.hpp"
#include "engine/window/link_hover.hpp"
#include "engine/window/notices/window_notices.hpp"
#include "engine/window/page_print.hpp"
#include "engine/window/page_zoom.hpp"
#include "engine/window/returned_keys.hpp"
#include "engine/window/site_identity.hpp"
#include "engine/window/window_id.hpp"
#include "glib/gobject_ref.hpp"
#include "glib/main_loop.hpp"
#include "glib/signal_connection.hpp"
#include "titlebar/host/title_bar_host.hpp"

namespace tallowmere {

// One top-level window: the band for its title bar above one web view, in a page area that
// can show the link under the pointer and that a page's end is told over. The window keeps its
// frame, keys and title bar, and composes the parts that deal with the page: its policies, its
// scripts, its health and the failure pages. Every engine signal is connected here, in one table.
class WebViewWindow final : public TitleBarCommands {
 public:
  // onCloseRequested runs once, when the user or the program asks the window to close; the
  // owner then drops the window on a later turn of the loop.
  // A related view, when given, lends its page process: windows opened one after another
  // share one instead of each starting its own.
  WebViewWindow(const WebViewWindowRequest& request, WebKitWebContext* context,
                WebKitWebView* relatedView, AccelerationPolicy acceleration,
                std::function<void()> onCloseRequested);
  // Shows a view made beforehand, page process and all.
  WebViewWindow(const WebViewWindowRequest& request, EngineView view,
                AccelerationPolicy acceleration, std::function<void()> onCloseRequested);
  WebViewWindow(const WebViewWindow&) = delete;
  WebViewWindow& operator=(const WebViewWindow&) = delete;
  ~WebViewWindow() override;

  // The window with the id, while it is there.
  static WebViewWindow* find(WindowId id);

  // As the user's close would: through the delete event.
  void requestClose();
  // Closed by the user, or asked to close by the program.
  bool goingAway() const { return closing_ || closeAsked_; }
  WebKitWebView* view() const { return view_.get(); }
  bool pageMayHang() const { return health_.mayHang(); }
  void letPageGo(ProcessShared shared, std::function<void()> done) {
    health_.letPageGo(shared, std::move(done));
  }
  // Clear all ran on the window's data: nothing more is remembered from it.
  void webDataCleared() { zoom_.forget(); }
  void setApplicationName(const std::string& name);
  void navigate(const std::string& url);
  void addUrlRequestListener(UrlRequestListener listener);
  Future<ScriptAnswer> runScript(const std::string& script);
  void takeDownload(WebKitDownload* download) { policies_.takeDownload(download, goingAway()); }
  // The user chose a save in the page's menu.
  void saveForUser(const std::string& uri) { policies_.saveForUser(uri); }

  void goBack() override;
  void goForward() override;
  void reload() override;
  void stopLoading() override;
  void resetZoom() override { zoom_.step(ZoomStep::Reset); }
  void closeWindow() override;
  void minimizeWindow() override;
  void toggleMaximized() override;
  void pressOnTitleBar(const WindowPress& press) override;

 private:
  struct ResourceWatch {
    SignalConnection sentRequest;
    SignalConnection finished;
  };

  void connectSignals();
  bool onDeleteEvent();
  bool onKeyPress(GdkEventKey* event);
  void switchPane(TitleBarHost::FocusEnd end);
  // The view's focus handler: true where it took the keyboard into the page.
  bool onFocusEntering(GtkDirectionType direction);
  // The keyboard to the page, or to what stands in for a page that has ended.
  void focusPageArea();
  bool onScroll(GdkEventScroll* event);
  void onSentRequest(WebKitURIRequest* request, WebKitURIResponse* redirectedResponse);
  void onLoadChanged(WebKitLoadEvent event);
  void onTitleChanged();
  void onUriChanged();
  void siteCommitted();
  void reportUrl(const char* url);
  void watchResource(WebKitWebResource* resource);
  void updateTitleBar();
  // The view drew: the first time after a commit, the page has painted.
  void pageDrawn();
  void startTitleBar();
  void showView();

  const WindowId id_;
  std::function<void()> onCloseRequested_;
  std::string defaultUserAgent_;
  std::vector<UrlRequestListener> listeners_;
  bool closing_ = false;
  bool closeAsked_ = false;
  std::optional<TitleBarState> shownTitleBar_;
  // Whether the title the engine has is the loading page's: the bar shows the page's host
  // until it is.
  enum class LoadTitle { Awaited, Committed, Known };
  LoadTitle loadTitle_ = LoadTitle::Known;
  // The site the bar names: the committed page's.
  CommittedSite site_;

  Gtk::Window window_;
  // A group of its own: no grab of this window's dialogs holds back another window's close.
  Glib::RefPtr<Gtk::WindowGroup> group_ = Gtk::WindowGroup::create();
  ScriptDialogs dialogs_{window_};
  Gtk::Box content_;
  Gtk::Box band_;
  WindowNotices notices_{window_, [this] { health_.stopPage(); }, [this] { focusPageArea(); }};
  // The view, with what the window shows over it. Goes after the view's own parts, which may
  // still use the view.
  Gtk::Overlay pageArea_;
  GObjectRef<WebKitSettings> settings_;
  GObjectRef<WebKitWebView> view_;
  ScriptRunner scripts_{view_.get()};
  PageEndPanel endPanel_{[this] { reload(); }, [this] { goBack(); },
                         [this] { notices_.pageEnded(); }};
  LinkHover linkHover_;
  FailurePages failurePages_{view_.get(), endPanel_};
  PageZoom zoom_;
  FindBar findBar_{view_.get(), [this] { focusPageArea(); }};
  PagePrint print_{view_.get(), window_};
  PageHealth health_{view_.get(), dialogs_, scripts_, failurePages_,
                     [this](PageSilence silence, PageSilenceNotice::Clock::time_point since) {
                       notices_.pageSilence(silence, since);
                     }};
  ReturnedKeys returnedKeys_;
  std::unique_ptr<TitleBarHost> titleBar_;
  SourceGuard titleBarStart_;
  bool paintAwaited_ = false;
  bool titleBarAsked_ = false;
  SourceGuard viewShow_;
  std::vector<SignalConnection> connections_;
  std::map<WebKitWebResource*, ResourceWatch> resources_;
  // After the window, so that a download's dialog goes before the window it stands on.
  PagePolicies policies_{view_.get(), window_,
                         [this](const std::string& path) { notices_.downloadSaved(path); }};
};

}  // namespace tallowmere
