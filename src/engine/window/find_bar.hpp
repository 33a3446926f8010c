#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/searchbar.h>
#include <gtkmm/searchentry.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "glib/main_loop.hpp"

namespace tallowmere {

// Counted no further: a page with more shows that it has more.
inline constexpr unsigned kMaxCountedMatches = 1000;

// Where the find bar is among the matches, as "3 of 8". The engine counts the matches of a
// text, one answer a count asked, in the order asked; which match is the current one it does
// not say, so the bar follows it: the first after a new text, one on or back a step, round
// from the last to the first and back.
class FindCount {
 public:
  // A new text (or the same on a new page): the engine goes to its first match.
  void searched();
  // The engine's answer to a count: ignored unless it is the latest search's.
  void counted(unsigned total);
  // The engine went on to the next match, or back to the previous.
  void stepped(int by);
  // "3 of 8", "No matches", "1000+ matches", or nothing while the count is not in.
  std::string text() const;

 private:
  unsigned waiting_ = 0;
  std::optional<unsigned> total_;
  // Steps from the first match, taken before the count came in too.
  std::int64_t position_ = 0;
};

// Find in page: a bar between the title bar's band and the page, on the engine's find
// controller, which highlights every match and selects the current one. Enter and the next
// button go to the next match, Shift+Enter and the previous button to the previous one. The
// text stays for as long as the window, for the next time the bar opens.
class FindBar {
 public:
  // focusPage gives the keyboard back to the page area when the bar closes.
  FindBar(WebKitWebView* view, std::function<void()> focusPage);
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  Gtk::Widget& widget() { return bar_; }
  // Opened with the last text searched, selected, or back in the entry with its text selected.
  void open();
  void close();
  bool isOpen() const { return bar_.get_search_mode(); }
  void next();
  void previous();
  // A new page is on screen: the count is counted again.
  void pageLoaded();
  // The find controller's answer to a count.
  void counted(unsigned total);

 private:
  void search();
  void showCount();
  bool onEntryKey(GdkEventKey* event);
  void onSelectionChanged();

  WebKitFindController* controller_;
  WebKitUserContentManager* content_;
  // While the bar is open: the current match, which the engine selects, stands out from the
  // other highlighted matches even though the entry, not the page, has the focus.
  std::unique_ptr<WebKitUserStyleSheet, decltype(&webkit_user_style_sheet_unref)>
      currentMatchStyle_;
  std::function<void()> focusPage_;
  Gtk::SearchBar bar_;
  Gtk::Box box_;
  Gtk::Box steps_;
  Gtk::SearchEntry entry_;
  Gtk::Button previous_;
  Gtk::Button next_;
  Gtk::Label count_;
  Gtk::Button close_;
  FindCount findCount_;
  // The text shown again stays selected until the user does something with it, though the
  // page's selection of the match takes the primary selection, and with it the entry's.
  bool keepSelected_ = false;
  SourceGuard reselect_;
};

}  // namespace tallowmere
