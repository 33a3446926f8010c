#pragma once

#include <gtkmm/pagesetup.h>
#include <gtkmm/printsettings.h>
#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "glib/gobject_ref.hpp"
#include "glib/main_loop.hpp"

namespace tallowmere {

// Prints the page through the desktop's print dialog, for the user's Ctrl+P and for the page's
// print() alike. The dialog stands over its window alone and is not modal: a modal dialog's grab
// would hold back the close of the window, and a page that asks again after every answer would
// keep the user there. From a page's second print on, the user may stop it asking again.
class PagePrint {
 public:
  PagePrint(WebKitWebView* view, Gtk::Window& window);
  PagePrint(const PagePrint&) = delete;
  PagePrint& operator=(const PagePrint&) = delete;
  ~PagePrint();

  // The user's own request: the dialog, or the one already open brought to the front.
  void openDialog();
  // The page's print(). The page does not wait on the answer; asked again while a dialog is
  // open, or once the user has stopped it, it gets nothing.
  void pageAsked();
  // The window is closing: an open dialog goes, as an answer of Cancel, and no other opens.
  void closeAll();
  // Another page: it may print again, and its count starts afresh.
  void newPage();

 private:
  struct Open;
  void show(bool offerStop);
  void answer(int response);

  WebKitWebView* view_;
  Gtk::Window& window_;
  bool closed_ = false;
  int pagePrints_ = 0;
  enum class Blocked { No, Yes } blocked_ = Blocked::No;
  // The user's last choices, offered again by the next dialog.
  Glib::RefPtr<Gtk::PrintSettings> settings_;
  Glib::RefPtr<Gtk::PageSetup> pageSetup_;
  std::unique_ptr<Open> open_;
  // A dialog is not destroyed from inside its own response handler.
  std::unique_ptr<Open> answered_;
  SourceGuard dropAnswered_;
  // The last print, held while it may still be under way: until the next, or the window goes.
  GObjectRef<WebKitPrintOperation> printing_;
};

}  // namespace tallowmere
