#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/image.h>
#include <gtkmm/window.h>

#include "app/my_app_state.hpp"

namespace tallowmere {

// Draws the state: a header bar with the open icon button, and "Open WebView" above
// "Clear all" in the body.
class MainWindow final : public Gtk::Window {
 public:
  explicit MainWindow(MyAppState& state);
  ~MainWindow() override;

 private:
  void draw();
  // Where the pointer or the user's own keyboard focus is on the control.
  struct Approach {
    bool pointer = false;
    bool focus = false;
  };
  void watchApproach(Gtk::Button& control, Approach& approach);
  void approachChanged();

  MyAppState& state_;
  Gtk::HeaderBar topBar_;
  // Takes the header bar's title place, so the window's title never shows in the bar.
  Gtk::Box noTitle_;
  Gtk::Image openIcon_;
  Gtk::Button openIconButton_;
  Gtk::Box body_;
  Gtk::Button openButton_{"_Open WebView", true};
  Gtk::Button clearButton_{"_Clear all", true};
  ControlState openControls_ = ControlState::Disabled;
  Approach iconApproach_;
  Approach openApproach_;
  bool approached_ = false;
};

}  // namespace tallowmere
