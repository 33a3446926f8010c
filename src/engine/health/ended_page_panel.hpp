#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "engine/health/failure_text.hpp"

namespace tallowmere {

// Says that the page has ended (crashed, ran out of memory, or was stopped) over the page area,
// with a Reload button, and Go Back where there is a page to go back to; of one design with the
// failure pages. Nothing is loaded to say so, so the page's history stays as it was.
class PageEndPanel {
 public:
  // onShown: the panel has just come over the page.
  PageEndPanel(std::function<void()> onReload, std::function<void()> onGoBack,
               std::function<void()> onShown);
  PageEndPanel(const PageEndPanel&) = delete;
  PageEndPanel& operator=(const PageEndPanel&) = delete;

  Gtk::Widget& widget() { return panel_; }
  void show(LoadFailure failure, const std::string& address, const std::string& host,
            bool canGoBack);
  void hide();
  bool showing() const { return showing_; }
  // The keyboard goes to the panel's Reload, which stands in for the page under it.
  void takeFocus() { reload_.grab_focus(); }
  // What the panel says, and of which address, while it shows.
  const std::string& title() const { return title_; }
  const std::string& address() const { return address_; }

 private:
  Gtk::Box panel_;
  Gtk::Box text_;
  Gtk::Image icon_;
  Gtk::Label heading_;
  Gtk::Label site_;
  Gtk::Label explanation_;
  Gtk::Box buttons_;
  Gtk::Button goBack_;
  Gtk::Button reload_;
  std::function<void()> onShown_;
  bool showing_ = false;
  std::string title_;
  std::string address_;
};

}  // namespace tallowmere
