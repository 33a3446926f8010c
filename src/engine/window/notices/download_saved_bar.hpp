#pragma once

#include <gtkmm/button.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>

namespace tallowmere {

// Says that a download the user asked for has been saved, with a way to its folder. A new one
// takes the place of the last; the user closes it.
class DownloadSavedBar {
 public:
  // focusPage gives the keyboard back to the page when the notice with the focus closes.
  DownloadSavedBar(Gtk::Window& window, std::function<void()> focusPage);
  DownloadSavedBar(const DownloadSavedBar&) = delete;
  DownloadSavedBar& operator=(const DownloadSavedBar&) = delete;

  Gtk::Widget& widget() { return bar_; }
  // The file is at path (in the file system's encoding).
  void saved(const std::string& path);

 private:
  void onResponse(int response);
  void openFolder();

  Gtk::Window& window_;
  std::function<void()> focusPage_;
  Gtk::InfoBar bar_;
  Gtk::Label text_;
  Gtk::Button close_;
  std::string folder_;
};

}  // namespace tallowmere
