#pragma once

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/health/page_silence_notice.hpp"
#include "engine/window/notices/download_saved_bar.hpp"
#include "engine/window/notices/page_silence_bar.hpp"

namespace tallowmere {

// The window's notices, in one strip above the page: that the page is not responding, and that
// a download has been saved; one at a time, the page's state first. They never take the keys
// from the page.
class WindowNotices {
 public:
  // stopPage ends the page's process, as for a page found stuck; focusPage gives the keyboard
  // back to the page when a notice with the focus goes.
  WindowNotices(Gtk::Window& window, std::function<void()> stopPage,
                std::function<void()> focusPage);
  WindowNotices(const WindowNotices&) = delete;
  WindowNotices& operator=(const WindowNotices&) = delete;

  Gtk::Widget& widget() { return box_; }
  void pageSilence(PageSilence silence, PageSilenceNotice::Clock::time_point silentSince);
  void downloadSaved(const std::string& path);
  // The page has ended, and the panel that says so covers it: what the notices said is past.
  void pageEnded();

 private:
  // The warning may come up later than the silence is reported, from its own timer.
  void warningShown();
  void warningHidden();

  Gtk::Box box_;
  PageNotAnsweringBar notAnswering_;
  DownloadSavedBar downloadSaved_;
  // A file saved while the page was found not responding: told once that warning has gone.
  std::optional<std::string> savedMeanwhile_;
};

}  // namespace tallowmere
