#pragma once

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>

#include "engine/health/page_silence_notice.hpp"
#include "engine/window/notices/download_saved_bar.hpp"
#include "engine/window/notices/page_silence_bar.hpp"

namespace tallowmere {

// The window's notices, in one strip above the page: that the page is not responding, and that
// a download has been saved. They never take the keys from the page.
class WindowNotices {
 public:
  // stopPage ends the page's process, as for a page found stuck; focusPage gives the keyboard
  // back to the page when a notice with the focus goes.
  WindowNotices(Gtk::Window& window, std::function<void()> stopPage,
                std::function<void()> focusPage);
  WindowNotices(const WindowNotices&) = delete;
  WindowNotices& operator=(const WindowNotices&) = delete;

  Gtk::Widget& widget() { return box_; }
  void pageSilence(PageSilence silence, PageSilenceNotice::Clock::time_point silentSince) {
    notAnswering_.pageSilence(silence, silentSince);
  }
  void downloadSaved(const std::string& path) { downloadSaved_.saved(path); }

 private:
  Gtk::Box box_;
  PageNotAnsweringBar notAnswering_;
  DownloadSavedBar downloadSaved_;
};

}  // namespace tallowmere
