#pragma once

#include <gtkmm/box.h>
#include <gtkmm/window.h>
#include <gtkmm/windowgroup.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/main_loop.hpp"
#include "platform/gtk/signal_connection.hpp"
#include "platform/hardware_acceleration.hpp"
#include "platform/restart_budget.hpp"
#include "platform/web_view_facility.hpp"
#include "platform/webkit/engine_view.hpp"
#include "platform/webkit/failure_page.hpp"
#include "platform/webkit/navigation_policy.hpp"
#include "platform/webkit/page_answer_watch.hpp"
#include "platform/webkit/script_dialogs.hpp"
#include "platform/webkit/user_download.hpp"
#include "titlebar/title_bar_host.hpp"

namespace tallowmere {

// Whether a closing window's page process also serves a window that stays.
enum class ProcessShared { No, Yes };

// One top-level window: the band for its title bar above one web view.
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

  // As the user's close would: through the delete event.
  void requestClose();
  // Closed by the user, or asked to close by the program.
  bool goingAway() const { return closing_ || closeAsked_; }
  WebKitWebView* view() const { return view_.get(); }
  // The page has left a question unanswered for a while: a new page must not share its process.
  bool pageMayHang() const { return answers_.silentFor() >= std::chrono::seconds(1); }
  // Once closed: `done` runs, at once or on a later turn, when the page has answered or, after a
  // short wait, its process has been ended, so that no stuck page outlives its window.
  void letPageGo(ProcessShared shared, std::function<void()> done);
  void setApplicationName(const std::string& name);
  void navigate(const std::string& url);
  void addUrlRequestListener(UrlRequestListener listener);
  Future<std::optional<std::string>> runScript(const std::string& script);
  // A download of this window's page: saved where the user says, if the user's click asked
  // for it; otherwise cancelled.
  void takeDownload(WebKitDownload* download);

  void goBack() override;
  void goForward() override;
  void reload() override;
  void stopLoading() override;

  struct PendingScript;

 private:
  struct ResourceWatch {
    SignalConnection sentRequest;
    SignalConnection finished;
  };

  void connectSignals();
  bool onDeleteEvent();
  bool onKeyPress(GdkEventKey* event);
  void reportUrl(const char* url);
  void watchResource(WebKitWebResource* resource);
  void showOwnPage(LoadFailure failure, const char* failingUri, const std::string& detail);
  void handToDesktop(const char* uri);
  void openHere(const char* uri);
  void startScript(std::shared_ptr<PendingScript> pending, const std::string& script);
  void dropFinishedDownloadsLater();
  void failScripts(const std::string& message);
  bool hasPendingScripts() const;
  void onPageSilent();
  void endUnansweringPage();
  void updateTitleBar();
  void startTitleBar();

  // What pages may do: web_view_policies.cpp.
  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer);
  static gboolean onQueryPermissionState(WebKitWebView*, WebKitPermissionStateQuery* query,
                                         gpointer);
  static gboolean onLoadFailedWithTlsErrors(WebKitWebView*, const char* failingUri,
                                            GTlsCertificate*, GTlsCertificateFlags errors,
                                            gpointer self);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* failingUri,
                               GError* error, gpointer self);

  static void onResourceLoadStarted(WebKitWebView*, WebKitWebResource* resource,
                                    WebKitURIRequest* request, gpointer self);
  static void onSentRequest(WebKitWebResource* resource, WebKitURIRequest* request,
                            WebKitURIResponse* redirectedResponse, gpointer self);
  static void onResourceFinished(WebKitWebResource* resource, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void onStateNotify(GObject*, GParamSpec*, gpointer self);
  static void onTitleNotify(GObject*, GParamSpec*, gpointer self);
  static void onProgressNotify(GObject*, GParamSpec*, gpointer self);
  static void onHistoryChanged(WebKitBackForwardList*, gpointer, gpointer, gpointer self);
  static void onResponsiveNotify(GObject*, GParamSpec*, gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                     gpointer self);
  static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);

  std::function<void()> onCloseRequested_;
  std::string defaultUserAgent_;
  std::vector<UrlRequestListener> listeners_;
  std::vector<std::shared_ptr<PendingScript>> scripts_;
  bool closing_ = false;
  bool closeAsked_ = false;
  enum class OwnPage { None, Starting, Shown };
  OwnPage ownPage_ = OwnPage::None;
  // Where the page's load stands: started, but nothing of the new page shown yet; or shown.
  enum class PageLoad { Idle, Started, Committed } pageLoad_ = PageLoad::Idle;
  // Set while we end a page that stopped answering, so that its end is told as such.
  enum class Ending { No, StoppedAnswering } ending_ = Ending::No;
  // A page whose process crashes before it shows is loaded again, but not over and over.
  RestartBudget reloadsAfterCrash_;
  std::optional<TitleBarState> shownTitleBar_;
  // Whether the title the engine has is the loading page's: the bar shows the page's host
  // until it is.
  enum class LoadTitle { Awaited, Committed, Known };
  LoadTitle loadTitle_ = LoadTitle::Known;

  Gtk::Window window_;
  Glib::RefPtr<Gtk::WindowGroup> windowGroup_ = Gtk::WindowGroup::create();
  ScriptDialogs dialogs_{window_};
  Gtk::Box content_;
  Gtk::Box band_;
  GObjectRef<WebKitSettings> settings_;
  GObjectRef<WebKitWebView> view_;
  PageAnswerWatch answers_;
  std::unique_ptr<TitleBarHost> titleBar_;
  SourceGuard titleBarStart_;
  std::vector<SignalConnection> connections_;
  std::map<WebKitWebResource*, ResourceWatch> resources_;
  UserNavigations userNavigations_;
  // After the window, so that a dialog goes before the window it stands on.
  std::vector<std::unique_ptr<UserDownload>> downloads_;
  SourceGuard dropDownloads_;
  SourceGuard openHere_;
  // A load the window starts itself on the next turn: its own page, or a reload after a crash.
  SourceGuard ownPageLoad_;
};

}  // namespace tallowmere
