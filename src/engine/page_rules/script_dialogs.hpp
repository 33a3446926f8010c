#pragma once

#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "glib/main_loop.hpp"

namespace tallowmere {

// A page's alert, confirm, prompt and leave-page dialogs, shown over its window as the
// desktop's dialogs. From a page's second dialog on, the user may stop it showing more, as
// browsers offer; the page then gets the answer of a dismissed dialog at once.
class ScriptDialogs {
 public:
  explicit ScriptDialogs(Gtk::Window& parent);
  ScriptDialogs(const ScriptDialogs&) = delete;
  ScriptDialogs& operator=(const ScriptDialogs&) = delete;
  // A dialog still open is dismissed: the page gets its dismissed answer.
  ~ScriptDialogs();

  // Takes the engine's request; the answer goes back when the user gives it. The host is the
  // committed page's, never a pending load's.
  void show(WebKitScriptDialog* dialog, const std::string& host);
  bool showing() const { return open_ != nullptr; }
  // The window is closing: a dialog still open is dismissed, and the page shows no more.
  void dismissAll();
  // Another page: it may show dialogs again, and its count starts afresh.
  void newPage();

 private:
  struct Open;
  void answer(int response);
  // The page hears the answer set; the dialog goes.
  void finish();

  Gtk::Window& parent_;
  int shownOnPage_ = 0;
  enum class Blocked { No, Yes } blocked_ = Blocked::No;
  std::unique_ptr<Open> open_;
  // A dialog is not destroyed from inside its own response handler.
  std::unique_ptr<Open> answered_;
  SourceGuard dropAnswered_;
};

}  // namespace tallowmere
