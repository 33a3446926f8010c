#include "platform/webkit/web_view_window.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/gtk/main_loop.hpp"
#include "platform/webkit/browser_keys.hpp"
#include "platform/webkit/failure_page.hpp"
#include "platform/webkit/loading_host.hpp"
#include "platform/webkit/script_call.hpp"
#include "platform/webkit/script_value.hpp"

namespace tallowmere {

namespace {

using ScriptAnswer = std::optional<std::string>;

// A page that crashes while it loads is loaded again at most this often.
constexpr std::size_t kReloadsAfterCrash = 2;
constexpr std::chrono::minutes kReloadsAfterCrashPeriod(1);
// How long a closing window waits for its page to answer before it ends the page's process.
constexpr std::chrono::milliseconds kClosingPageWait(500);
// The title bar's instance waits for the page's first request to go out, so that starting it
// does not hold the page back; at most this long, should no load begin.
constexpr std::chrono::milliseconds kTitleBarStartDelay(300);

constexpr const char* kDialogOpen = "The page is waiting for the user to answer its dialog";
constexpr const char* kStoppedAnswering = "The page stopped responding";

std::string hostOf(const char* address) {
  std::string host;
  if (address == nullptr) return host;
  if (GUri* uri = g_uri_parse(address, G_URI_FLAGS_NONE, nullptr)) {
    if (const char* name = g_uri_get_host(uri)) host = name;
    g_uri_unref(uri);
  }
  return host;
}

}  // namespace

struct WebViewWindow::PendingScript {
  Promise<ScriptAnswer> promise;
  GObjectRef<GCancellable> cancellable;
};

WebViewWindow::WebViewWindow(const WebViewWindowRequest& request, WebKitWebContext* context,
                             WebKitWebView* relatedView, AccelerationPolicy acceleration,
                             std::function<void()> onCloseRequested)
    : WebViewWindow(request, makeEngineView(context, relatedView), acceleration,
                    std::move(onCloseRequested)) {}

WebViewWindow::WebViewWindow(const WebViewWindowRequest& request, EngineView view,
                             AccelerationPolicy acceleration,
                             std::function<void()> onCloseRequested)
    : onCloseRequested_(std::move(onCloseRequested)),
      reloadsAfterCrash_(kReloadsAfterCrash, kReloadsAfterCrashPeriod),
      content_(Gtk::ORIENTATION_VERTICAL),
      band_(Gtk::ORIENTATION_HORIZONTAL),
      settings_(std::move(view.settings)),
      view_(std::move(view.view)),
      answers_(view_.get(), [this] { onPageSilent(); }) {
  defaultUserAgent_ = webkit_settings_get_user_agent(settings_.get());
  applyAcceleration(settings_.get(), acceleration);

  window_.set_title(request.title);
  // A page's dialog holds this window only, never the program's other windows.
  windowGroup_->add_window(window_);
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
  titleBarStart_ = SourceGuard(callLater(kTitleBarStartDelay, [this] {
    titleBarStart_.forget();
    startTitleBar();
  }));

  connectSignals();
  window_.show_all();
  updateTitleBar();
}

WebViewWindow::~WebViewWindow() {
  downloads_.clear();
  resources_.clear();
  connections_.clear();
  for (auto& script : scripts_) g_cancellable_cancel(script->cancellable.get());
  titleBarStart_.reset();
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
      {view, "script-dialog", G_CALLBACK(onScriptDialog)},
      {view, "notify::is-web-process-responsive", G_CALLBACK(onResponsiveNotify)},
      {view, "resource-load-started", G_CALLBACK(onResourceLoadStarted)},
      {view, "load-changed", G_CALLBACK(onLoadChanged)},
      {view, "notify::is-loading", G_CALLBACK(onStateNotify)},
      {view, "notify::title", G_CALLBACK(onTitleNotify)},
      {view, "notify::uri", G_CALLBACK(onStateNotify)},
      {view, "notify::estimated-load-progress", G_CALLBACK(onProgressNotify)},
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
  // Cancelled, and their dialogs go with the window.
  downloads_.clear();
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
  // From the request on: the page process may end before the engine reports the load's start.
  pageLoad_ = PageLoad::Started;
  webkit_web_view_load_uri(view_.get(), url.c_str());
}

void WebViewWindow::addUrlRequestListener(UrlRequestListener listener) {
  listeners_.push_back(std::move(listener));
}

Future<ScriptAnswer> WebViewWindow::runScript(const std::string& script) {
  if (closing_) {
    return failedFuture<ScriptAnswer>("The web-view window has closed");
  }
  // A page that has stopped answering would hold the script for good.
  if (dialogs_.showing() && answers_.stoppedAnswering())
    return failedFuture<ScriptAnswer>(kDialogOpen);
  if (answers_.stoppedAnswering() || !webkit_web_view_get_is_web_process_responsive(view_.get())) {
    endUnansweringPage();
    return failedFuture<ScriptAnswer>(kStoppedAnswering);
  }
  std::erase_if(scripts_, [](const auto& pending) { return !pending->promise.pending(); });

  auto [future, promise] = makePromise<ScriptAnswer>();
  auto pending = std::make_shared<PendingScript>(
      PendingScript{std::move(promise), GObjectRef<GCancellable>::adopt(g_cancellable_new())});
  pending->promise.onCancel([weak = std::weak_ptr<PendingScript>(pending)] {
    if (auto script = weak.lock()) g_cancellable_cancel(script->cancellable.get());
  });
  scripts_.push_back(pending);

  startScript(std::move(pending), script);
  return std::move(future);
}

namespace {

enum class ScriptStage { InPage, Unwrapped };

struct ScriptRun {
  std::shared_ptr<WebViewWindow::PendingScript> pending;
  std::string script;
  ScriptStage stage;
};

void finishScript(GObject* source, GAsyncResult* result, gpointer data);

void startStage(WebKitWebView* view, std::unique_ptr<ScriptRun> run) {
  GCancellable* cancellable = run->pending->cancellable.get();
  GVariant* arguments =
      run->stage == ScriptStage::InPage ? scriptCallArguments(run->script) : nullptr;
  if (arguments == nullptr) {
    run->stage = ScriptStage::Unwrapped;
    const std::string& script = run->script;
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, cancellable, finishScript, run.release());
    return;
  }
  webkit_web_view_call_async_javascript_function(view, kScriptCallBody, -1, arguments, nullptr,
                                                 nullptr, cancellable, finishScript, run.release());
}

void finishScript(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScriptRun> run(static_cast<ScriptRun*>(data));
  auto* view = WEBKIT_WEB_VIEW(source);
  Promise<ScriptAnswer>& promise = run->pending->promise;
  GErrorOwner error;
  GObjectRef<JSCValue> value = GObjectRef<JSCValue>::adopt(
      run->stage == ScriptStage::InPage
          ? webkit_web_view_call_async_javascript_function_finish(view, result, &error.error)
          : webkit_web_view_evaluate_javascript_finish(view, result, &error.error));
  // Already answered when the window closed or the page went away.
  if (!promise.pending()) return;
  if (!value) {
    // When the page's process dies the engine fails the script before it reports the
    // death; a turn later the window has answered with the reason.
    callLater(
        std::chrono::milliseconds(0),
        [pending = std::move(run->pending),
         message = std::string(error.error ? error.error->message : "The script gave no result")] {
          pending->promise.setError(std::make_exception_ptr(std::runtime_error(message)));
        });
    return;
  }
  ScriptAnswer answer;
  try {
    if (run->stage == ScriptStage::Unwrapped) {
      answer = describeScriptValue(value.get());
    } else {
      ScriptCallOutcome outcome = readScriptCall(value.get());
      if (std::holds_alternative<RunUnwrapped>(outcome)) {
        run->stage = ScriptStage::Unwrapped;
        startStage(view, std::move(run));
        return;
      }
      if (const auto* threw = std::get_if<ScriptThrew>(&outcome)) {
        throw std::runtime_error(threw->message);
      }
      answer = std::get<ScriptAnswer>(std::move(outcome));
    }
  } catch (...) {
    promise.setError(std::current_exception());
    return;
  }
  promise.setValue(std::move(answer));
}

}  // namespace

void WebViewWindow::startScript(std::shared_ptr<PendingScript> pending, const std::string& script) {
  startStage(view_.get(), std::make_unique<ScriptRun>(
                              ScriptRun{std::move(pending), script, ScriptStage::InPage}));
}

void WebViewWindow::failScripts(const std::string& message) {
  for (auto& script : scripts_) {
    g_cancellable_cancel(script->cancellable.get());
    // Does nothing where the script has answered already.
    script->promise.setError(std::make_exception_ptr(std::runtime_error(message)));
  }
  scripts_.clear();
}

bool WebViewWindow::hasPendingScripts() const {
  return std::ranges::any_of(scripts_,
                             [](const auto& script) { return script->promise.pending(); });
}

void WebViewWindow::onPageSilent() {
  // Waiting on the user is not hanging: the page goes on once the dialog is answered.
  if (dialogs_.showing()) {
    failScripts(kDialogOpen);
    return;
  }
  // A page busy with nothing waiting on it may still come back; ended once something needs it.
  if (!hasPendingScripts()) return;
  failScripts(kStoppedAnswering);
  endUnansweringPage();
}

void WebViewWindow::endUnansweringPage() {
  if (closing_ || dialogs_.showing()) return;
  ending_ = Ending::StoppedAnswering;
  webkit_web_view_terminate_web_process(view_.get());
}

void WebViewWindow::letPageGo(ProcessShared shared, std::function<void()> done) {
  // The window that stays watches the page from now on.
  if (shared == ProcessShared::Yes) {
    done();
    return;
  }
  answers_.askWithin(kClosingPageWait, [this, done = std::move(done)](PageAnswer answer) {
    // Left to the engine, a stuck page process spins on for about ten seconds.
    if (answer == PageAnswer::NoAnswer) webkit_web_view_terminate_web_process(view_.get());
    done();
  });
}

void WebViewWindow::goBack() {
  webkit_web_view_go_back(view_.get());
}
void WebViewWindow::goForward() {
  webkit_web_view_go_forward(view_.get());
}
void WebViewWindow::reload() {
  if (answers_.stoppedAnswering()) endUnansweringPage();
  // The user's reload wins over a load the window was about to start itself.
  ownPageLoad_.reset();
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
  const std::string host = hostOf(failing.c_str());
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
  const bool loading = webkit_web_view_is_loading(view) != FALSE;
  TitleBarState state{
      .canGoBack = webkit_web_view_can_go_back(view) != FALSE,
      .canGoForward = webkit_web_view_can_go_forward(view) != FALSE,
      .loading = loading,
      .title = loading && loadTitle_ != LoadTitle::Known
                   ? loadingHost(webkit_web_view_get_uri(view))
                   : std::string(title ? title : ""),
  };
  if (shownTitleBar_ == state) return;
  shownTitleBar_ = state;
  titleBar_->update(state);
}

void WebViewWindow::startTitleBar() {
  titleBarStart_.reset();
  // A window on its way out needs no bar.
  if (!goingAway()) titleBar_->start();
}

void WebViewWindow::onResourceLoadStarted(WebKitWebView*, WebKitWebResource* resource,
                                          WebKitURIRequest* request, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  window->watchResource(resource);
  window->reportUrl(webkit_uri_request_get_uri(request));
  window->startTitleBar();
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
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      // The load that failed still finishes after ours has begun; any later start is the user's.
      window->ownPage_ = window->ownPage_ == OwnPage::Starting ? OwnPage::Shown : OwnPage::None;
      window->pageLoad_ = PageLoad::Started;
      window->loadTitle_ = LoadTitle::Awaited;
      break;
    case WEBKIT_LOAD_COMMITTED:
      window->dialogs_.newPage();
      window->pageLoad_ = PageLoad::Committed;
      window->loadTitle_ = LoadTitle::Committed;
      break;
    case WEBKIT_LOAD_FINISHED:
      window->pageLoad_ = PageLoad::Idle;
      window->loadTitle_ = LoadTitle::Known;
      // A load that ended before any request went out leaves nothing to wait for.
      window->startTitleBar();
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
  window->updateTitleBar();
}

void WebViewWindow::onStateNotify(GObject*, GParamSpec*, gpointer self) {
  static_cast<WebViewWindow*>(self)->updateTitleBar();
}

void WebViewWindow::onTitleNotify(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  // Until the new page is committed, a title is still the previous page's.
  if (window->loadTitle_ == LoadTitle::Committed) window->loadTitle_ = LoadTitle::Known;
  window->updateTitleBar();
}

void WebViewWindow::onProgressNotify(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  window->titleBar_->updateProgress(
      webkit_web_view_get_estimated_load_progress(window->view_.get()));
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

void WebViewWindow::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                           gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  window->failScripts("The page's web process ended");
  const Ending ending = std::exchange(window->ending_, Ending::No);
  if (window->closing_) return;
  const char* uri = webkit_web_view_get_uri(window->view_.get());
  LoadFailure failure = LoadFailure::PageCrashed;
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) failure = LoadFailure::PageOutOfMemory;
  if (ending == Ending::StoppedAnswering) failure = LoadFailure::PageStoppedAnswering;
  const bool beforeShown = std::exchange(window->pageLoad_, PageLoad::Idle) == PageLoad::Started;
  if (reason == WEBKIT_WEB_PROCESS_CRASHED && beforeShown && window->ownPage_ == OwnPage::None &&
      uri != nullptr && window->reloadsAfterCrash_.tryRestart(RestartBudget::Clock::now())) {
    // Once or twice a crash before anything of the page showed is worth another try, as the
    // user would; a page that always crashes gets its crash page. A page already shown gets
    // its crash page at once: the user decides. Loaded by its address: a page that never
    // committed leaves nothing for a reload to repeat.
    window->ownPageLoad_ =
        SourceGuard(callLater(std::chrono::milliseconds(0), [window, again = std::string(uri)] {
          window->ownPageLoad_.forget();
          window->pageLoad_ = PageLoad::Started;
          webkit_web_view_load_uri(window->view_.get(), again.c_str());
        }));
    return;
  }
  window->showOwnPage(failure, uri, {});
}

gboolean WebViewWindow::onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                       gpointer self) {
  static_cast<WebViewWindow*>(self)->dialogs_.show(dialog, hostOf(webkit_web_view_get_uri(view)));
  return TRUE;
}

}  // namespace tallowmere
