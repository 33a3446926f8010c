#pragma once

#include <gtkmm/accelgroup.h>
#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/image.h>

#include "app/state/my_app_state.hpp"
#include "app/ui/remembered_window_size.hpp"

namespace tallowmere {

// Draws the state: a header bar with the program's title and the open icon button, and
// "Open WebView" above "Clear all" in the body. The application's window from the start, so that it
// carries the application's id (_GTK_APPLICATION_ID) for the desktop to match it to its launcher.
class MainWindow final : public Gtk::ApplicationWindow {
 public:
  MainWindow(MyAppState& state, const Glib::RefPtr<Gtk::Application>& application);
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
  // Ctrl+Q and Ctrl+W: the window closes as by its close button, which ends the program.
  void closeByKeys();
  // A control's tooltip, given when the toolkit asks for it, and its accessible description.
  void showTip(Gtk::Widget& control, const Glib::ustring& tip);
  void describe(Gtk::Widget& control, Glib::ustring& tip, const Glib::ustring& text);

  MyAppState& state_;
  RememberedWindowSize size_{*this, 480, 360};
  Gtk::HeaderBar topBar_;
  Gtk::Image openIcon_;
  Gtk::Button openIconButton_;
  Gtk::Box body_;
  Gtk::Button openButton_{"_Open WebView", true};
  Gtk::Button clearButton_{"_Clear all", true};
  ControlState openControls_ = ControlState::Disabled;
  Glib::ustring iconTip_;
  Glib::ustring openTip_;
  Glib::ustring clearTip_;
  Approach iconApproach_;
  Approach openApproach_;
  bool approached_ = false;
  Glib::RefPtr<Gtk::AccelGroup> keys_;
};

}  // namespace tallowmere
