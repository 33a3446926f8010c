#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/future.hpp"

namespace tallowmere {

using ScriptAnswer = std::optional<std::string>;

// Runs the caller's scripts in the page in two stages: wrapped first, so that the page's own
// order of an object's properties and its own error reports are kept (script_call.hpp); as the
// script stands where the wrapper cannot take it.
class ScriptRunner {
 public:
  explicit ScriptRunner(WebKitWebView* view) : view_(view) {}
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;
  // Scripts still running are cancelled: the engine calls back with nothing left to answer.
  ~ScriptRunner();

  Future<ScriptAnswer> run(const std::string& script);
  // Every script still waiting fails with the message.
  void failAll(const std::string& message);
  bool waiting() const;

  struct Pending;

 private:
  WebKitWebView* view_;
  std::vector<std::shared_ptr<Pending>> pending_;
};

}  // namespace tallowmere
