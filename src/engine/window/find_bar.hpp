#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/searchbar.h>
#include <gtkmm/searchentry.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace tallowmere {

// "3 matches", "1 match", "No matches".
std::string matchCountText(unsigned count);

// Which of the find controller's answers gives the count: the one to the latest search. They
// come in the order asked, one a search; those to next and previous come with none waiting.
class FindAnswers {
 public:
  void searched() { ++waiting_; }
  // Whether this answer is the latest search's.
  bool answered() { return waiting_ != 0 && --waiting_ == 0; }

 private:
  unsigned waiting_ = 0;
};

// Find in page: a bar between the title bar's band and the page, with the number of matches,
// on the engine's find controller. Enter goes to the next match, Shift+Enter to the previous.
class FindBar {
 public:
  // focusPage gives the keyboard back to the page area when the bar closes.
  FindBar(WebKitWebView* view, std::function<void()> focusPage);
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  Gtk::Widget& widget() { return bar_; }
  // Opened, or back in the entry with its text selected.
  void open();
  void close();
  bool isOpen() const { return bar_.get_search_mode(); }
  // A new page is on screen: the count is counted again.
  void pageLoaded();
  // The find controller's answers: the text was found, this many times in all, or not at all.
  void foundText(unsigned count);
  void failedToFind();

 private:
  void search();
  void next();
  void previous();
  bool onEntryKey(GdkEventKey* event);

  WebKitFindController* controller_;
  std::function<void()> focusPage_;
  Gtk::SearchBar bar_;
  Gtk::Box box_;
  Gtk::SearchEntry entry_;
  Gtk::Label count_;
  FindAnswers answers_;
};

}  // namespace tallowmere
