#include "engine/window/web_view_window.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "engine/window/browser_keys.hpp"
#include "engine/window/context_menu.hpp"
#include "engine/window/shown_title.hpp"
#include "engine/window/site_identity.hpp"

namespace tallowmere {

namespace {

// The title bar's instance starts once the page has painted (or its load has ended), so that
// its start takes nothing from the page's on a machine of few cores; at most this long after
// the window opens, so that a page that is slow to show still gets its bar's Stop.
constexpr std::chrono::milliseconds kTitleBarStartLimit(1500);

struct EventFree {
  void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
struct GFree {
  void operator()(gpointer data) const { g_free(data); }
};

WebViewWindow& windowOf(gpointer self) {
  return *static_cast<WebViewWindow*>(self);
}

// The windows that are there, by id. Main thread only.
std::map<WindowId, WebViewWindow*>& liveWindows() {
  static std::map<WindowId, WebViewWindow*> windows;
  return windows;
}

WindowId nextId() {
  static WindowId last = 0;
  return ++last;
}

}  // namespace

WebViewWindow::WebViewWindow(const WebViewWindowRequest& request, WebKitWebContext* context,
                             WebKitWebView* relatedView, AccelerationPolicy acceleration,
                             std::function<void()> onCloseRequested)
    : WebViewWindow(request, makeEngineView(context, relatedView), acceleration,
                    std::move(onCloseRequested)) {}

WebViewWindow::WebViewWindow(const WebViewWindowRequest& request, EngineView view,
                             AccelerationPolicy acceleration,
                             std::function<void()> onCloseRequested)
    : id_(nextId()),
      onCloseRequested_(std::move(onCloseRequested)),
      content_(Gtk::ORIENTATION_VERTICAL),
      band_(Gtk::ORIENTATION_HORIZONTAL),
      settings_(std::move(view.settings)),
      view_(std::move(view.view)),
      zoom_(view_.get(), request.dataFolder) {
  liveWindows().emplace(id_, this);
  group_->add_window(window_);
  // One program to the desktop: the application's id on the window as on the main window
  // (_GTK_APPLICATION_ID on X11, the app id on Wayland), which groups it with the launcher.
  if (GApplication* application = g_application_get_default();
      application != nullptr && GTK_IS_APPLICATION(application)) {
    gtk_application_add_window(GTK_APPLICATION(application), window_.gobj());
  }
  defaultUserAgent_ = webkit_settings_get_user_agent(settings_.get());
  applyAcceleration(settings_.get(), acceleration);

  window_.set_title(request.title);
  // The band is the window's title bar, with the window's controls drawn by the bar's
  // instance: the desktop adds none of its own above it.
  window_.set_decorated(false);
  window_.set_default_size(request.width, request.height);
  if (request.applyPositionAndSize == ApplyPositionAndSize::On) {
    window_.move(request.x, request.y);
    window_.resize(request.width, request.height);
  }
  if (request.openMaximised == OpenMaximised::On) window_.maximize();

  band_.set_margin_top(request.titleBarTopPadding);
  content_.pack_start(band_, Gtk::PACK_SHRINK);
  content_.pack_start(notices_.widget(), Gtk::PACK_SHRINK);
  content_.pack_start(findBar_.widget(), Gtk::PACK_SHRINK);
  gtk_container_add(GTK_CONTAINER(pageArea_.gobj()), GTK_WIDGET(view_.get()));
  // The view shows once its page is asked for (navigate), as a view that loads before it
  // shows: one shown before its page has a process leaves that process counted as showing no
  // page, and the engine then keeps checking on it at rest.
  gtk_widget_set_no_show_all(GTK_WIDGET(view_.get()), TRUE);
  pageArea_.add_overlay(endPanel_.widget());
  pageArea_.add_overlay(linkHover_.widget());
  gtk_overlay_set_overlay_pass_through(pageArea_.gobj(), linkHover_.widget().gobj(), TRUE);
  content_.pack_start(pageArea_, Gtk::PACK_EXPAND_WIDGET);
  window_.add(content_);
  titleBar_ = std::make_unique<TitleBarHost>(band_, request.titleBarHeight, *this);
  titleBarStart_ = SourceGuard(callLater(kTitleBarStartLimit, [this] {
    titleBarStart_.forget();
    startTitleBar();
  }));

  connectSignals();
  // The page has the keyboard from the start, as in a browser; the bar is a Tab or F6 away.
  gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
  window_.show_all();
  // A window opened without a page shows its view all the same.
  viewShow_ = SourceGuard(callLater(std::chrono::milliseconds(0), [this] {
    viewShow_.forget();
    showView();
  }));
  updateTitleBar();
}

WebViewWindow::~WebViewWindow() {
  liveWindows().erase(id_);
  policies_.dropDownloads();
  resources_.clear();
  connections_.clear();
  titleBarStart_.reset();
  viewShow_.reset();
  titleBar_.reset();
}

WebViewWindow* WebViewWindow::find(WindowId id) {
  const auto found = liveWindows().find(id);
  return found == liveWindows().end() ? nullptr : found->second;
}

void WebViewWindow::connectSignals() {
  WebKitWebView* view = view_.get();
  // Every engine signal the window handles, in one place: the part that answers each.
  const struct {
    gpointer instance;
    const char* signal;
    GCallback handler;
  } handled[] = {
      // The page policies.
      {view, "decide-policy",
       G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer self) -> gboolean {
         WebViewWindow& window = windowOf(self);
         if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
           window.zoom_.navigationDecided(webkit_navigation_policy_decision_get_navigation_action(
               WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
         }
         window.policies_.decide(decision, type);
         return TRUE;
       })},
      // Pages never get a window of their own; a user's click opens in this one (decide-policy).
      {view, "create",
       G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
         return nullptr;
       })},
      {view, "permission-request",
       G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer self) -> gboolean {
         windowOf(self).policies_.permissionRequested(request);
         return TRUE;
       })},
      {view, "query-permission-state",
       G_CALLBACK(
           +[](WebKitWebView*, WebKitPermissionStateQuery* query, gpointer self) -> gboolean {
             windowOf(self).policies_.permissionQueried(query);
             return TRUE;
           })},
      // The failure pages: a certificate the system does not trust is never passed.
      {view, "load-failed-with-tls-errors",
       G_CALLBACK(+[](WebKitWebView*, const char* failingUri, GTlsCertificate*,
                      GTlsCertificateFlags, gpointer self) -> gboolean {
         windowOf(self).failurePages_.show(LoadFailure::UntrustedCertificate, failingUri, {});
         return TRUE;
       })},
      {view, "load-failed",
       G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, const char* failingUri, GError* error,
                      gpointer self) -> gboolean {
         // Never the engine's own page: ours, or nothing for a load that was stopped.
         windowOf(self).failurePages_.loadFailed(failingUri, error);
         return TRUE;
       })},
      // The page's health.
      {view, "web-process-terminated",
       G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
         WebViewWindow& window = windowOf(self);
         window.linkHover_.hide();
         window.health_.processTerminated(reason);
         window.updateTitleBar();
       })},
      {view, "notify::is-web-process-responsive",
       G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
         windowOf(self).health_.responsiveChanged();
       })},
      // The link under the pointer.
      {view, "mouse-target-changed",
       G_CALLBACK(+[](WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self) {
         windowOf(self).linkHover_.targetChanged(hit);
       })},
      {view, "motion-notify-event",
       G_CALLBACK(+[](GtkWidget*, GdkEventMotion* event, gpointer self) -> gboolean {
         // The link's address moves aside from under the pointer; the page still gets the move.
         windowOf(self).linkHover_.pointerAt(event->x_root, event->y_root);
         return FALSE;
       })},
      // Find in page: the engine's count; which match is the current one the bar follows.
      {webkit_web_view_get_find_controller(view), "counted-matches",
       G_CALLBACK(+[](WebKitFindController*, guint count, gpointer self) {
         windowOf(self).findBar_.counted(count);
       })},
      // The page's menu: only what works here.
      {view, "context-menu",
       G_CALLBACK(+[](WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*,
                      WebKitHitTestResult* hit, gpointer self) -> gboolean {
         tidyContextMenu(view, menu, hit, windowOf(self).id_);
         return FALSE;
       })},
      // The page's dialogs.
      {view, "script-dialog",
       G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) -> gboolean {
         // The page on screen speaks, not the one a navigation it started may bring.
         WebViewWindow& window = windowOf(self);
         window.dialogs_.show(dialog, window.site_.identity().host);
         return TRUE;
       })},
      // The page's print(): our own dialog, which the page does not wait on.
      {view, "print",
       G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer self) -> gboolean {
         windowOf(self).print_.pageAsked();
         return TRUE;
       })},
      // The window: its log of the page's requests, and its title bar.
      {view, "resource-load-started",
       G_CALLBACK(+[](WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest* request,
                      gpointer self) {
         WebViewWindow& window = windowOf(self);
         window.watchResource(resource);
         window.zoom_.resourceRequested(resource, webkit_uri_request_get_uri(request));
         window.reportUrl(webkit_uri_request_get_uri(request));
       })},
      // The page's first paint, as the view draws it once its load has committed.
      {view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer self) -> gboolean {
         windowOf(self).pageDrawn();
         return FALSE;
       })},
      {view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
         windowOf(self).onLoadChanged(event);
       })},
      // The bar shows the zoom level while it is not 100 %.
      {view, "notify::zoom-level",
       G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) { windowOf(self).updateTitleBar(); })},
      {view, "notify::is-loading",
       G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) { windowOf(self).updateTitleBar(); })},
      {view, "notify::title",
       G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) { windowOf(self).onTitleChanged(); })},
      {view, "notify::uri",
       G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) { windowOf(self).onUriChanged(); })},
      {view, "insecure-content-detected",
       G_CALLBACK(+[](WebKitWebView*, WebKitInsecureContentEvent, gpointer self) {
         // Shown or run, it could have been changed on the way.
         WebViewWindow& window = windowOf(self);
         window.site_.insecureContent();
         window.updateTitleBar();
       })},
      {view, "notify::estimated-load-progress",
       G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
         WebViewWindow& window = windowOf(self);
         window.titleBar_->updateProgress(
             webkit_web_view_get_estimated_load_progress(window.view_.get()));
       })},
      {webkit_web_view_get_back_forward_list(view), "changed",
       G_CALLBACK(+[](WebKitBackForwardList*, gpointer, gpointer, gpointer self) {
         windowOf(self).updateTitleBar();
       })},
      {view, "button-press-event",
       G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
         // The user waits on the page's answer to the click.
         windowOf(self).health_.userWaits();
         return FALSE;
       })},
      // The keyboard comes into the page by Tab: on to the page's first or last element.
      {view, "focus",
       G_CALLBACK(+[](GtkWidget*, GtkDirectionType direction, gpointer self) -> gboolean {
         return windowOf(self).onFocusEntering(direction);
       })},
      {view, "scroll-event",
       G_CALLBACK(+[](GtkWidget*, GdkEventScroll* event, gpointer self) -> gboolean {
         return windowOf(self).onScroll(event);
       })},
      // Ahead of the default handler, so the shortcuts win over the page.
      {window_.gobj(), "key-press-event",
       G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
         return windowOf(self).onKeyPress(event);
       })},
      // The bar shows the maximise control of a maximised window as its restore.
      {window_.gobj(), "window-state-event",
       G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) -> gboolean {
         windowOf(self).titleBar_->updateMaximized(
             (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0);
         return FALSE;
       })},
      {window_.gobj(), "delete-event",
       G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
         return windowOf(self).onDeleteEvent();
       })},
  };
  for (const auto& entry : handled) {
    connections_.emplace_back(entry.instance, entry.signal, entry.handler, this);
  }
}

void WebViewWindow::requestClose() {
  if (closing_ || closeAsked_) return;
  // The delete event comes on a later turn. Asked now: whether the page answers decides
  // whether the next window may share its process.
  closeAsked_ = true;
  health_.somethingWaits();
  window_.close();
}

bool WebViewWindow::onDeleteEvent() {
  if (closing_) return true;
  closing_ = true;
  health_.windowClosed();
  // Answered as a dialog the user never saw, so that the page lets go.
  dialogs_.dismissAll();
  print_.closeAll();
  window_.hide();
  // Cancelled, and their dialogs go with the window.
  policies_.dropDownloads();
  scripts_.failAll("The web-view window closed before the script finished");
  zoom_.flush();
  onCloseRequested_();
  // The owner destroys the window; the default handler must not.
  return true;
}

bool WebViewWindow::onKeyPress(GdkEventKey* event) {
  health_.userWaits();
  // A key the engine sends back after the page's Tab took the focus out: the view's alone.
  GtkWidget* view = GTK_WIDGET(view_.get());
  if (returnedKeys_.isStray(*event, gtk_widget_has_focus(view))) {
    gtk_widget_event(view, reinterpret_cast<GdkEvent*>(event));
    return true;
  }
  switch (browserKeyCommand(
      *event, gdk_keymap_get_for_display(gtk_widget_get_display(GTK_WIDGET(window_.gobj()))))) {
    case BrowserKeyCommand::Back:
      goBack();
      return true;
    case BrowserKeyCommand::Forward:
      goForward();
      return true;
    case BrowserKeyCommand::Reload:
      reload();
      return true;
    case BrowserKeyCommand::Stop:
      if (findBar_.isOpen()) {
        findBar_.close();
        return true;
      }
      // In the bar, Escape hands the keyboard back to the page, as F6 does.
      if (titleBar_->hasFocus()) {
        switchPane(TitleBarHost::FocusEnd::First);
        return true;
      }
      // Otherwise Escape belongs to the page.
      if (!webkit_web_view_is_loading(view_.get())) return false;
      stopLoading();
      return true;
    case BrowserKeyCommand::Close:
      // As the close button does: the delete event, and "on close" once.
      requestClose();
      return true;
    case BrowserKeyCommand::ZoomIn:
      zoom_.step(ZoomStep::In);
      return true;
    case BrowserKeyCommand::ZoomOut:
      zoom_.step(ZoomStep::Out);
      return true;
    case BrowserKeyCommand::ZoomReset:
      zoom_.step(ZoomStep::Reset);
      return true;
    case BrowserKeyCommand::Find:
      findBar_.open();
      return true;
    case BrowserKeyCommand::FindNext:
      if (findBar_.isOpen()) {
        findBar_.next();
      } else {
        findBar_.open();
      }
      return true;
    case BrowserKeyCommand::FindPrevious:
      if (findBar_.isOpen()) {
        findBar_.previous();
      } else {
        findBar_.open();
      }
      return true;
    case BrowserKeyCommand::Print:
      print_.openDialog();
      return true;
    case BrowserKeyCommand::NextPane:
      switchPane(TitleBarHost::FocusEnd::First);
      return true;
    case BrowserKeyCommand::PreviousPane:
      switchPane(TitleBarHost::FocusEnd::Last);
      return true;
    case BrowserKeyCommand::None:
      return false;
  }
  return false;
}

void WebViewWindow::switchPane(TitleBarHost::FocusEnd end) {
  // Two panes: from the bar the focus goes to the page, from anywhere else to the bar.
  if (titleBar_->hasFocus() || !titleBar_->takeFocus(end)) focusPageArea();
}

bool WebViewWindow::onFocusEntering(GtkDirectionType direction) {
  GtkWidget* view = GTK_WIDGET(view_.get());
  // Over an ended page, the panel's own controls take the keyboard.
  if (gtk_widget_has_focus(view) || endPanel_.showing() ||
      (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD)) {
    return false;
  }
  gtk_widget_grab_focus(view);
  // No key reaches a view that is not on screen yet.
  if (!gtk_widget_get_realized(view)) return true;
  // The view alone would be a stop of its own, showing nothing, before the page's first link.
  // As a browser does, the keyboard comes in at the page's start (its end going backwards):
  // what the page last had focused lets go, and the page gets the Tab that brought the keyboard
  // in. Both go to the page process in this order. In a world of its own: nothing of the page
  // can change what this does.
  webkit_web_view_evaluate_javascript(view_.get(),
                                      "document.activeElement && document.activeElement.blur()", -1,
                                      "tallowmere-focus", nullptr, nullptr, nullptr, nullptr);
  const bool forward = direction == GTK_DIR_TAB_FORWARD;
  const std::unique_ptr<GdkEvent, EventFree> event(gdk_event_new(GDK_KEY_PRESS));
  GdkEventKey& key = event->key;
  key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
  key.send_event = TRUE;
  key.time = gtk_get_current_event_time();
  key.state = forward ? 0 : GDK_SHIFT_MASK;
  key.keyval = forward ? GDK_KEY_Tab : GDK_KEY_ISO_Left_Tab;
  GdkDisplay* display = gtk_widget_get_display(view);
  GdkKeymapKey* found = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), GDK_KEY_Tab, &found,
                                    &count);
  const std::unique_ptr<GdkKeymapKey, GFree> entries(found);
  if (count > 0) {
    key.hardware_keycode = static_cast<guint16>(entries.get()[0].keycode);
    key.group = static_cast<guint8>(entries.get()[0].group);
  }
  gdk_event_set_device(event.get(), gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  returnedKeys_.sentByWindow(key);
  gtk_widget_event(view, event.get());
  return true;
}

void WebViewWindow::focusPageArea() {
  // The view under the panel of an ended page takes no focus: it would go nowhere.
  if (endPanel_.showing()) {
    endPanel_.takeFocus();
    return;
  }
  gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
}

bool WebViewWindow::onScroll(GdkEventScroll* event) {
  // Ctrl+scroll zooms, as in browsers; any other scroll is the page's.
  if ((event->state & GDK_CONTROL_MASK) == 0) return false;
  zoom_.scrolled(*event);
  return true;
}

void WebViewWindow::setApplicationName(const std::string& name) {
  webkit_settings_set_user_agent(settings_.get(), (defaultUserAgent_ + name).c_str());
}

void WebViewWindow::navigate(const std::string& url) {
  health_.loadRequested();
  webkit_web_view_load_uri(view_.get(), url.c_str());
  showView();
  health_.somethingWaits();
}

void WebViewWindow::showView() {
  viewShow_.reset();
  gtk_widget_show(GTK_WIDGET(view_.get()));
}

void WebViewWindow::addUrlRequestListener(UrlRequestListener listener) {
  listeners_.push_back(std::move(listener));
}

Future<ScriptAnswer> WebViewWindow::runScript(const std::string& script) {
  if (closing_) {
    return failedFuture<ScriptAnswer>("The web-view window has closed");
  }
  // No page to run it in until the user reloads.
  if (endPanel_.showing()) return failedFuture<ScriptAnswer>(endPanel_.title());
  if (std::optional<std::string> refused = health_.refuseScript()) {
    return failedFuture<ScriptAnswer>(*refused);
  }
  Future<ScriptAnswer> answer = scripts_.run(script);
  health_.somethingWaits();
  return answer;
}

void WebViewWindow::goBack() {
  webkit_web_view_go_back(view_.get());
}
void WebViewWindow::goForward() {
  webkit_web_view_go_forward(view_.get());
}
void WebViewWindow::reload() {
  health_.beforeUserReload();
  // What loads now is the user's, even at the address of a page of ours.
  failurePages_.userReload();
  if (failurePages_.reloadEndedPage()) return;
  webkit_web_view_reload(view_.get());
}
void WebViewWindow::stopLoading() {
  failurePages_.userStopped();
  webkit_web_view_stop_loading(view_.get());
}

void WebViewWindow::closeWindow() {
  // As the desktop's close does: the delete event, and "on close" once.
  requestClose();
}
void WebViewWindow::minimizeWindow() {
  if (!goingAway()) window_.iconify();
}
void WebViewWindow::toggleMaximized() {
  if (goingAway()) return;
  if (window_.is_maximized()) {
    window_.unmaximize();
  } else {
    window_.maximize();
  }
}

void WebViewWindow::pressOnTitleBar(const WindowPress& press) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(window_.gobj()));
  if (goingAway() || window == nullptr) return;
  if (press.kind == WindowPress::Kind::Move) {
    gtk_window_begin_move_drag(window_.gobj(), static_cast<gint>(press.button), press.xRoot,
                               press.yRoot, press.time);
    return;
  }
  // The desktop's menu wants the press that asks for it, with the seat's pointer; a display
  // without one has no press to answer.
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return;
  const std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> event(gdk_event_new(GDK_BUTTON_PRESS),
                                                                   &gdk_event_free);
  GdkEventButton& button = event->button;
  button.window = GDK_WINDOW(g_object_ref(window));
  button.send_event = TRUE;
  button.time = press.time;
  button.button = press.button;
  button.x_root = press.xRoot;
  button.y_root = press.yRoot;
  gint originX = 0;
  gint originY = 0;
  gdk_window_get_origin(window, &originX, &originY);
  button.x = press.xRoot - originX;
  button.y = press.yRoot - originY;
  gdk_event_set_device(event.get(), pointer);
  gdk_window_show_window_menu(window, event.get());
}

void WebViewWindow::reportUrl(const char* url) {
  // Our own pages are not the page's requests.
  if (failurePages_.ours() || url == nullptr) return;
  const std::string text(url);
  for (const auto& listener : listeners_) listener(text);
}

void WebViewWindow::watchResource(WebKitWebResource* resource) {
  ResourceWatch watch;
  watch.sentRequest =
      SignalConnection(resource, "sent-request",
                       G_CALLBACK(+[](WebKitWebResource*, WebKitURIRequest* request,
                                      WebKitURIResponse* redirectedResponse, gpointer self) {
                         windowOf(self).onSentRequest(request, redirectedResponse);
                       }),
                       this);
  watch.finished = SignalConnection(resource, "finished",
                                    G_CALLBACK(+[](WebKitWebResource* resource, gpointer self) {
                                      windowOf(self).resources_.erase(resource);
                                    }),
                                    this);
  resources_.insert_or_assign(resource, std::move(watch));
}

void WebViewWindow::onSentRequest(WebKitURIRequest* request,
                                  WebKitURIResponse* redirectedResponse) {
  // The first request was reported when the load started; only redirect targets are new.
  if (redirectedResponse == nullptr) return;
  policies_.redirected(webkit_uri_response_get_uri(redirectedResponse),
                       webkit_uri_request_get_uri(request));
  reportUrl(webkit_uri_request_get_uri(request));
}

void WebViewWindow::onLoadChanged(WebKitLoadEvent event) {
  health_.loadChanged(event);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      zoom_.mainFrameLoadStarted();
      failurePages_.loadStarted(webkit_web_view_get_uri(view_.get()));
      health_.somethingWaits();
      loadTitle_ = LoadTitle::Awaited;
      break;
    case WEBKIT_LOAD_COMMITTED:
      failurePages_.committed(webkit_web_view_get_uri(view_.get()));
      siteCommitted();
      dialogs_.newPage();
      print_.newPage();
      // The link under the pointer was the previous page's.
      linkHover_.hide();
      zoom_.pageShown();
      loadTitle_ = LoadTitle::Committed;
      paintAwaited_ = !titleBarAsked_;
      break;
    case WEBKIT_LOAD_FINISHED:
      // A load that never committed leaves the page that was there, at its own level.
      zoom_.pageShown();
      loadTitle_ = LoadTitle::Known;
      findBar_.pageLoaded();
      // A load that ended before any request went out leaves nothing to wait for.
      startTitleBar();
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
  updateTitleBar();
}

void WebViewWindow::onTitleChanged() {
  // Until the new page is committed, a title is still the previous page's.
  if (loadTitle_ == LoadTitle::Committed) loadTitle_ = LoadTitle::Known;
  updateTitleBar();
}

void WebViewWindow::siteCommitted() {
  // The certificate is the committed page's from now until the next commit.
  GTlsCertificate* certificate = nullptr;
  GTlsCertificateFlags errors{};
  const bool hasCertificate = webkit_web_view_get_tls_info(view_.get(), &certificate, &errors);
  site_.committed(webkit_web_view_get_uri(view_.get()),
                  {.hasCertificate = hasCertificate && certificate != nullptr,
                   .certificateErrors = errors != 0,
                   .certificateRefused = failurePages_.refusedCertificate()});
}

void WebViewWindow::onUriChanged() {
  // While a load goes on, the address is only the one asked for (it changes even before the
  // load starts); otherwise the page moved within itself.
  if (loadTitle_ != LoadTitle::Awaited && !webkit_web_view_is_loading(view_.get())) {
    site_.movedWithin(webkit_web_view_get_uri(view_.get()));
  }
  updateTitleBar();
}

void WebViewWindow::updateTitleBar() {
  WebKitWebView* view = view_.get();
  // Over a page that ended, the bar names the page and what became of it; no connection is
  // behind it any more.
  const bool ended = endPanel_.showing();
  const gchar* title = ended ? endPanel_.title().c_str() : webkit_web_view_get_title(view);
  const bool loading = webkit_web_view_is_loading(view) != FALSE;
  titleBar_->updateSite(
      ended ? siteIdentity(endPanel_.address().c_str(),
                           {.certificateRefused = failurePages_.refusedCertificate()})
            : site_.identity());
  titleBar_->updateZoom(
      static_cast<std::uint32_t>(std::lround(webkit_web_view_get_zoom_level(view) * 100)));
  // Until the loading page has a title, the site alone names it.
  TitleBarState state{
      .canGoBack = webkit_web_view_can_go_back(view) != FALSE,
      .canGoForward = webkit_web_view_can_go_forward(view) != FALSE,
      .loading = loading,
      .title = loading && loadTitle_ != LoadTitle::Known ? std::string()
                                                         : shownTitle(title ? title : ""),
  };
  if (shownTitleBar_ == state) return;
  shownTitleBar_ = state;
  titleBar_->update(state);
}

void WebViewWindow::pageDrawn() {
  if (!paintAwaited_) return;
  paintAwaited_ = false;
  // Spawned after this draw is on screen, not from inside it.
  titleBarStart_ = SourceGuard(callLater(std::chrono::milliseconds(0), [this] {
    titleBarStart_.forget();
    startTitleBar();
  }));
}

void WebViewWindow::startTitleBar() {
  titleBarAsked_ = true;
  paintAwaited_ = false;
  titleBarStart_.reset();
  // A window on its way out needs no bar.
  if (!goingAway()) titleBar_->start();
}

}  // namespace tallowmere
