#pragma once

#include <gtkmm/box.h>
#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.hpp"
#include "platform/gtk/main_loop.hpp"
#include "platform/web_view_facility.hpp"
#include "platform/webkit/engine_view.hpp"
#include "platform/webkit/failure_page.hpp"
#include "platform/webkit/gobject_ref.hpp"
#include "titlebar/title_bar_host.hpp"

namespace tallowmere {

// One top-level window: the band for its title bar above one web view.
class WebViewWindow final : public TitleBarCommands {
 public:
  // onCloseRequested runs once, when the user or the program asks the window to close; the
  // owner then drops the window on a later turn of the loop.
  // A related view, when given, lends its page process: windows opened one after another
  // share one instead of each starting its own.
  WebViewWindow(const WebViewWindowRequest& request, WebKitWebContext* context,
                WebKitWebView* relatedView, std::function<void()> onCloseRequested);
  // Shows a view made beforehand, page process and all.
  WebViewWindow(const WebViewWindowRequest& request, EngineView view,
                std::function<void()> onCloseRequested);
  WebViewWindow(const WebViewWindow&) = delete;
  WebViewWindow& operator=(const WebViewWindow&) = delete;
  ~WebViewWindow() override;

  // As the user's close would: through the delete event.
  void requestClose();
  // Closed by the user, or asked to close by the program.
  bool goingAway() const { return closing_ || closeAsked_; }
  WebKitWebView* view() const { return view_.get(); }
  void setApplicationName(const std::string& name);
  void navigate(const std::string& url);
  void addUrlRequestListener(UrlRequestListener listener);
  Future<std::optional<std::string>> runScript(const std::string& script);

  void goBack() override;
  void goForward() override;
  void reload() override;
  void stopLoading() override;

 private:
  struct PendingScript;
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
  void failScripts(const std::string& message);
  void watchForHang();
  void updateTitleBar();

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
  static void onHistoryChanged(WebKitBackForwardList*, gpointer, gpointer, gpointer self);
  static void onResponsiveNotify(GObject*, GParamSpec*, gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                     gpointer self);

  std::function<void()> onCloseRequested_;
  std::string defaultUserAgent_;
  std::vector<UrlRequestListener> listeners_;
  std::vector<std::shared_ptr<PendingScript>> scripts_;
  bool closing_ = false;
  bool closeAsked_ = false;
  enum class OwnPage { None, Starting, Shown };
  OwnPage ownPage_ = OwnPage::None;
  std::optional<TitleBarState> shownTitleBar_;

  Gtk::Window window_;
  Gtk::Box content_;
  Gtk::Box band_;
  GObjectRef<WebKitSettings> settings_;
  GObjectRef<WebKitWebView> view_;
  std::unique_ptr<TitleBarHost> titleBar_;
  std::vector<SignalConnection> connections_;
  std::map<WebKitWebResource*, ResourceWatch> resources_;
  SourceGuard openHere_;
  SourceGuard ownPageLoad_;
  // Runs while a script is pending; last, so that it goes before what it uses.
  SourceGuard hangWatch_;
};

}  // namespace tallowmere
