#include "platform/webkit/web_view_window.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/gtk/main_loop.hpp"
#include "platform/webkit/browser_keys.hpp"
#include "platform/webkit/failure_page.hpp"
#include "platform/webkit/responsiveness_check.hpp"
#include "platform/webkit/script_value.hpp"

namespace tallowmere {

namespace {

using ScriptAnswer = std::optional<std::string>;

// How long a script runs before the engine is asked whether the page still answers, and how
// often again while it runs.
constexpr std::chrono::seconds kHangCheckInterval(1);

}  // namespace

struct WebViewWindow::PendingScript {
  Promise<ScriptAnswer> promise;
  GObjectRef<GCancellable> cancellable;
};

WebViewWindow::WebViewWindow(const WebViewWindowRequest& request, WebKitWebContext* context,
                             WebKitWebView* relatedView, std::function<void()> onCloseRequested)
    : WebViewWindow(request, makeEngineView(context, relatedView), std::move(onCloseRequested)) {}

WebViewWindow::WebViewWindow(const WebViewWindowRequest& request, EngineView view,
                             std::function<void()> onCloseRequested)
    : onCloseRequested_(std::move(onCloseRequested)),
      content_(Gtk::ORIENTATION_VERTICAL),
      band_(Gtk::ORIENTATION_HORIZONTAL),
      settings_(std::move(view.settings)),
      view_(std::move(view.view)) {
  defaultUserAgent_ = webkit_settings_get_user_agent(settings_.get());

  window_.set_title(request.title);
  window_.set_default_size(request.width, request.height);
  if (request.applyPositionAndSize == ApplyPositionAndSize::On) {
    window_.move(request.x, request.y);
    window_.resize(request.width, request.height);
  }
  if (request.openMaximised == OpenMaximised::On) window_.maximize();

  band_.set_margin_top(request.titleBarTopPadding);
  content_.pack_start(band_, Gtk::PACK_SHRINK);
  gtk_box_pack_start(content_.gobj(), GTK_WIDGET(view_.get()), TRUE, TRUE, 0);
  window_.add(content_);
  titleBar_ = std::make_unique<TitleBarHost>(band_, request.titleBarHeight, *this);

  connectSignals();
  window_.show_all();
  updateTitleBar();
}

WebViewWindow::~WebViewWindow() {
  resources_.clear();
  connections_.clear();
  for (auto& script : scripts_) g_cancellable_cancel(script->cancellable.get());
  titleBar_.reset();
}

void WebViewWindow::connectSignals() {
  WebKitWebView* view = view_.get();
  // Every engine signal the window handles, in one place: what the page may do, and what the
  // window reports of it.
  const struct {
    gpointer instance;
    const char* signal;
    GCallback handler;
  } handled[] = {
      {view, "decide-policy", G_CALLBACK(onDecidePolicy)},
      {view, "create", G_CALLBACK(onCreate)},
      {view, "permission-request", G_CALLBACK(onPermissionRequest)},
      {view, "query-permission-state", G_CALLBACK(onQueryPermissionState)},
      {view, "load-failed-with-tls-errors", G_CALLBACK(onLoadFailedWithTlsErrors)},
      {view, "load-failed", G_CALLBACK(onLoadFailed)},
      {view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated)},
      {view, "notify::is-web-process-responsive", G_CALLBACK(onResponsiveNotify)},
      {view, "resource-load-started", G_CALLBACK(onResourceLoadStarted)},
      {view, "load-changed", G_CALLBACK(onLoadChanged)},
      {view, "notify::is-loading", G_CALLBACK(onStateNotify)},
      {view, "notify::title", G_CALLBACK(onStateNotify)},
      {webkit_web_view_get_back_forward_list(view), "changed", G_CALLBACK(onHistoryChanged)},
      // Ahead of the default handler, so the shortcuts win over the page.
      {window_.gobj(), "key-press-event",
       G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
         return static_cast<WebViewWindow*>(self)->onKeyPress(event);
       })},
      {window_.gobj(), "delete-event",
       G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
         return static_cast<WebViewWindow*>(self)->onDeleteEvent();
       })},
  };
  for (const auto& entry : handled) {
    connections_.emplace_back(entry.instance, entry.signal, entry.handler, this);
  }
}

void WebViewWindow::requestClose() {
  if (closing_ || closeAsked_) return;
  // The delete event comes on a later turn.
  closeAsked_ = true;
  window_.close();
}

bool WebViewWindow::onDeleteEvent() {
  if (closing_) return true;
  closing_ = true;
  window_.hide();
  failScripts("The web-view window closed before the script finished");
  onCloseRequested_();
  // The owner destroys the window; the default handler must not.
  return true;
}

bool WebViewWindow::onKeyPress(GdkEventKey* event) {
  switch (browserKeyCommand(event->keyval, static_cast<GdkModifierType>(event->state))) {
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
      // Otherwise Escape belongs to the page.
      if (!webkit_web_view_is_loading(view_.get())) return false;
      stopLoading();
      return true;
    case BrowserKeyCommand::None:
      return false;
  }
  return false;
}

void WebViewWindow::setApplicationName(const std::string& name) {
  webkit_settings_set_user_agent(settings_.get(), (defaultUserAgent_ + name).c_str());
}

void WebViewWindow::navigate(const std::string& url) {
  webkit_web_view_load_uri(view_.get(), url.c_str());
}

void WebViewWindow::addUrlRequestListener(UrlRequestListener listener) {
  listeners_.push_back(std::move(listener));
}

Future<ScriptAnswer> WebViewWindow::runScript(const std::string& script) {
  if (closing_) {
    return failedFuture<ScriptAnswer>("The web-view window has closed");
  }
  // A hung page would hold the script for good.
  if (!webkit_web_view_get_is_web_process_responsive(view_.get())) {
    return failedFuture<ScriptAnswer>("The page is not responding");
  }
  std::erase_if(scripts_, [](const auto& pending) { return !pending->promise.pending(); });
  if (scripts_.empty()) watchForHang();

  auto [future, promise] = makePromise<ScriptAnswer>();
  auto pending = std::make_shared<PendingScript>(
      PendingScript{std::move(promise), GObjectRef<GCancellable>::adopt(g_cancellable_new())});
  pending->promise.onCancel([weak = std::weak_ptr<PendingScript>(pending)] {
    if (auto script = weak.lock()) g_cancellable_cancel(script->cancellable.get());
  });
  scripts_.push_back(pending);

  using Call = std::shared_ptr<PendingScript>;
  auto call = std::make_unique<Call>(pending);
  webkit_web_view_evaluate_javascript(
      view_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
      pending->cancellable.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        Promise<ScriptAnswer>& promise = (*call)->promise;
        GErrorOwner error;
        GObjectRef<JSCValue> value =
            GObjectRef<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(
                WEBKIT_WEB_VIEW(source), result, &error.error));
        // Already answered when the window closed or the page went away.
        if (!promise.pending()) return;
        if (!value) {
          // When the page's process dies the engine fails the script before it reports the
          // death; a turn later the window has answered with the reason.
          callLater(
              std::chrono::milliseconds(0),
              [pending = std::move(*call),
               message =
                   std::string(error.error ? error.error->message : "The script gave no result")] {
                pending->promise.setError(std::make_exception_ptr(std::runtime_error(message)));
              });
          return;
        }
        ScriptAnswer answer;
        try {
          answer = describeScriptValue(value.get());
        } catch (...) {
          promise.setError(std::current_exception());
          return;
        }
        promise.setValue(std::move(answer));
      },
      call.release());
  return std::move(future);
}

void WebViewWindow::failScripts(const std::string& message) {
  for (auto& script : scripts_) {
    g_cancellable_cancel(script->cancellable.get());
    // Does nothing where the script has answered already.
    script->promise.setError(std::make_exception_ptr(std::runtime_error(message)));
  }
  scripts_.clear();
  hangWatch_.reset();
}

void WebViewWindow::watchForHang() {
  hangWatch_ = SourceGuard(callLater(kHangCheckInterval, [this] {
    hangWatch_.forget();
    if (std::ranges::none_of(scripts_,
                             [](const auto& script) { return script->promise.pending(); })) {
      return;
    }
    // On its own the engine notices a page stuck in a script after about two minutes, if at all.
    requestResponsivenessCheck(view_.get());
    watchForHang();
  }));
}

void WebViewWindow::goBack() {
  webkit_web_view_go_back(view_.get());
}
void WebViewWindow::goForward() {
  webkit_web_view_go_forward(view_.get());
}
void WebViewWindow::reload() {
  webkit_web_view_reload(view_.get());
}
void WebViewWindow::stopLoading() {
  webkit_web_view_stop_loading(view_.get());
}

void WebViewWindow::reportUrl(const char* url) {
  // Our own pages are not the page's requests.
  if (ownPage_ != OwnPage::None || url == nullptr) return;
  const std::string text(url);
  for (const auto& listener : listeners_) listener(text);
}

void WebViewWindow::watchResource(WebKitWebResource* resource) {
  ResourceWatch watch;
  watch.sentRequest = SignalConnection(resource, "sent-request", G_CALLBACK(onSentRequest), this);
  watch.finished = SignalConnection(resource, "finished", G_CALLBACK(onResourceFinished), this);
  resources_.insert_or_assign(resource, std::move(watch));
}

void WebViewWindow::showOwnPage(LoadFailure failure, const char* failingUri,
                                const std::string& detail) {
  const std::string failing = failingUri ? failingUri : "about:blank";
  std::string host;
  if (GUri* uri = g_uri_parse(failing.c_str(), G_URI_FLAGS_NONE, nullptr)) {
    if (const char* name = g_uri_get_host(uri)) host = name;
    g_uri_unref(uri);
  }
  // On the next turn: a page loaded from inside the engine's failure report may be cancelled
  // when the failed load finishes.
  ownPageLoad_ = SourceGuard(callLater(
      std::chrono::milliseconds(0), [this, failing, page = failurePage(failure, host, detail)] {
        ownPageLoad_.forget();
        ownPage_ = OwnPage::Starting;
        webkit_web_view_load_alternate_html(view_.get(), page.c_str(), failing.c_str(), nullptr);
      }));
}

void WebViewWindow::updateTitleBar() {
  WebKitWebView* view = view_.get();
  const gchar* title = webkit_web_view_get_title(view);
  TitleBarState state{
      .canGoBack = webkit_web_view_can_go_back(view) != FALSE,
      .canGoForward = webkit_web_view_can_go_forward(view) != FALSE,
      .loading = webkit_web_view_is_loading(view) != FALSE,
      .title = title ? title : "",
  };
  if (shownTitleBar_ == state) return;
  shownTitleBar_ = state;
  titleBar_->update(state);
}

void WebViewWindow::onResourceLoadStarted(WebKitWebView*, WebKitWebResource* resource,
                                          WebKitURIRequest* request, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  window->watchResource(resource);
  window->reportUrl(webkit_uri_request_get_uri(request));
}

void WebViewWindow::onSentRequest(WebKitWebResource*, WebKitURIRequest* request,
                                  WebKitURIResponse* redirectedResponse, gpointer self) {
  // The first request was reported when the load started; only redirect targets are new.
  if (redirectedResponse == nullptr) return;
  static_cast<WebViewWindow*>(self)->reportUrl(webkit_uri_request_get_uri(request));
}

void WebViewWindow::onResourceFinished(WebKitWebResource* resource, gpointer self) {
  static_cast<WebViewWindow*>(self)->resources_.erase(resource);
}

void WebViewWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  if (event == WEBKIT_LOAD_STARTED) {
    // The load that failed still finishes after ours has begun; any later start is the user's.
    window->ownPage_ = window->ownPage_ == OwnPage::Starting ? OwnPage::Shown : OwnPage::None;
  }
  window->updateTitleBar();
}

void WebViewWindow::onStateNotify(GObject*, GParamSpec*, gpointer self) {
  static_cast<WebViewWindow*>(self)->updateTitleBar();
}

void WebViewWindow::onHistoryChanged(WebKitBackForwardList*, gpointer, gpointer, gpointer self) {
  static_cast<WebViewWindow*>(self)->updateTitleBar();
}

void WebViewWindow::onResponsiveNotify(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  if (!webkit_web_view_get_is_web_process_responsive(window->view_.get())) {
    window->failScripts("The page stopped responding");
  }
}

void WebViewWindow::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                           gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  window->failScripts("The page's web process ended");
  window->showOwnPage(LoadFailure::PageProcessEnded, webkit_web_view_get_uri(window->view_.get()),
                      {});
}

}  // namespace tallowmere
