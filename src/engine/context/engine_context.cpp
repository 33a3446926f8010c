#include "engine/context/engine_context.hpp"

#include <glib/gstdio.h>
#include <sys/stat.h>

#include <memory>
#include <stdexcept>
#include <utility>

#include "core/timeline.hpp"

namespace tallowmere {

namespace {

struct ClearCall {
  Promise<void> promise;
  // The context may be dropped meanwhile; the engine needs it until the clear has finished.
  GObjectRef<WebKitWebContext> context;
};

void clearFinished(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ClearCall> call(static_cast<ClearCall*>(data));
  GErrorOwner error;
  if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                               &error.error)) {
    call->promise.setValue();
  } else {
    call->promise.setError(std::make_exception_ptr(
        std::runtime_error(std::string("Clearing the web data failed: ") + error.error->message)));
  }
}

}  // namespace

EngineContext::EngineContext(const std::string& dataFolder, DownloadRoute onDownload)
    : dataFolder_(dataFolder), onDownload_(std::move(onDownload)) {
  GStatBuf status;
  if (g_lstat(dataFolder.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
    // Never through a link or over a file: the page still shows, and keeps nothing.
    g_printerr(
        "Web data cannot be kept in '%s': it is %s, not a folder; this window keeps no "
        "cookies or storage\n",
        dataFolder.c_str(), S_ISLNK(status.st_mode) ? "a symbolic link" : "a file");
    dataManager_ =
        GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    context_ = GObjectRef<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(dataManager_.get()));
    watchContext();
    return;
  }
  const std::string cacheFolder = dataFolder + "/cache";
  dataManager_ = GObjectRef<WebKitWebsiteDataManager>::adopt(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", dataFolder.c_str(),
                   "base-cache-directory", cacheFolder.c_str(), nullptr)));
  context_ = GObjectRef<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(dataManager_.get()));
  watchContext();
  // Without persistent storage the cookie jar lives in memory only.
  const std::string cookies = dataFolder + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(dataManager_.get()), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  markTimeline("context");
}

void EngineContext::watchContext() {
  // A page process runs with no more rights than it needs; the engine shares the data folder
  // with it by itself.
  webkit_web_context_set_sandbox_enabled(context_.get(), TRUE);
  // Never left to a default: a certificate the system does not trust fails the load.
  webkit_website_data_manager_set_tls_errors_policy(dataManager_.get(),
                                                    WEBKIT_TLS_ERRORS_POLICY_FAIL);
  // A download belongs to the window of its page, which asks the user where to save it.
  downloads_ =
      SignalConnection(context_.get(), "download-started",
                       G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer self) {
                         static_cast<EngineContext*>(self)->onDownload_(download);
                       }),
                       this);
}

Future<void> EngineContext::clear() {
  auto [future, promise] = makePromise<void>();
  auto call = std::make_unique<ClearCall>(
      ClearCall{std::move(promise), GObjectRef<WebKitWebContext>::share(context_.get())});
  webkit_website_data_manager_clear(dataManager_.get(), WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
                                    clearFinished, call.release());
  return std::move(future);
}

}  // namespace tallowmere
