#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "core/async/future.hpp"
#include "glib/gobject_ref.hpp"
#include "glib/signal_connection.hpp"

namespace tallowmere {

// The engine's context for one data folder: every window that names the folder shares it, and
// all its persistent data, cookies and cache live inside that folder.
class EngineContext {
 public:
  // Every download started on the context goes to onDownload, which finds its window.
  using DownloadRoute = std::function<void(WebKitDownload*)>;
  EngineContext(const std::string& dataFolder, DownloadRoute onDownload);

  WebKitWebContext* context() const { return context_.get(); }
  const std::string& dataFolder() const { return dataFolder_; }

  // Clears every kind of data the engine keeps, for all time; completes when it has finished.
  Future<void> clear();

 private:
  void watchContext();

  std::string dataFolder_;
  DownloadRoute onDownload_;
  GObjectRef<WebKitWebsiteDataManager> dataManager_;
  GObjectRef<WebKitWebContext> context_;
  SignalConnection downloads_;
};

}  // namespace tallowmere
