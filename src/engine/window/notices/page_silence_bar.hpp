#pragma once

#include <gtkmm/box.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>

#include <functional>

#include "engine/health/page_silence_notice.hpp"
#include "glib/main_loop.hpp"

namespace tallowmere {

// A warning that the page is not responding, with the user's two ways out: wait for it, or stop
// it (stopPage ends its process). focusPage gives the keyboard back to the page.
class PageNotAnsweringBar {
 public:
  PageNotAnsweringBar(std::function<void()> stopPage, std::function<void()> focusPage);
  PageNotAnsweringBar(const PageNotAnsweringBar&) = delete;
  PageNotAnsweringBar& operator=(const PageNotAnsweringBar&) = delete;

  Gtk::Widget& widget() { return bar_; }
  void pageSilence(PageSilence silence, PageSilenceNotice::Clock::time_point silentSince);

 private:
  void onResponse(int response);
  void update();

  std::function<void()> stopPage_;
  std::function<void()> focusPage_;
  PageSilenceNotice notice_;
  Gtk::InfoBar bar_;
  Gtk::Box texts_;
  Gtk::Label headline_;
  Gtk::Label advice_;
  SourceGuard recheck_;
};

}  // namespace tallowmere
