#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <cstdint>
#include <functional>

#include "titlebar/scoped_connection.hpp"
#include "titlebar/title_bar_protocol.hpp"
#include "titlebar/title_bar_state.hpp"

namespace tallowmere {

// The bar's widgets: back, forward and reload-or-stop at the leading end, then the page title.
class TitleBarView {
 public:
  using CommandHandler = std::function<void(BarCommand)>;

  TitleBarView(int height, CommandHandler onCommand);
  TitleBarView(const TitleBarView&) = delete;
  TitleBarView& operator=(const TitleBarView&) = delete;

  Gtk::Widget& widget() { return root_; }
  void show(const TitleBarState& state);
  // Drawn as a line along the bar's bottom edge while the page loads.
  void showProgress(std::uint32_t perMille);

 private:
  struct IconButton {
    Gtk::Button button;
    Gtk::Image icon;
    ScopedConnection clicked;
  };

  void setUp(IconButton& button, const char* iconName, const char* name);
  void setLook(IconButton& button, const char* iconName, const char* name);
  bool drawProgress(const Cairo::RefPtr<Cairo::Context>& cr);

  CommandHandler onCommand_;
  bool loading_ = false;
  std::uint32_t progress_ = 0;
  Gtk::Box root_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Separator separator_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::DrawingArea progressLine_;
  ScopedConnection progressDraw_;
  IconButton back_;
  IconButton forward_;
  IconButton reloadOrStop_;
  Gtk::Label title_;
};

}  // namespace tallowmere
