#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <string>

#include "titlebar/protocol/title_bar_protocol.hpp"
#include "titlebar/protocol/title_bar_state.hpp"

namespace tallowmere {

// What the title bar's buttons ask of the window.
class TitleBarCommands {
 public:
  virtual ~TitleBarCommands() = default;
  virtual void goBack() = 0;
  virtual void goForward() = 0;
  virtual void reload() = 0;
  virtual void stopLoading() = 0;
  // Back to 100 %, as Ctrl+0.
  virtual void resetZoom() = 0;
  // The bar is the window's title bar: its controls and the presses on its own space.
  virtual void closeWindow() = 0;
  virtual void minimizeWindow() = 0;
  virtual void toggleMaximized() = 0;
  virtual void pressOnTitleBar(const WindowPress& press) = 0;
};

// The web-view window's side of its title bar: fills the band with the frames that another
// instance of this executable draws, forwards the band's input to it, embeds its accessible
// tree, and ends that instance when it goes away.
class TitleBarHost {
 public:
  TitleBarHost(Gtk::Box& band, int height, TitleBarCommands& commands);
  TitleBarHost(const TitleBarHost&) = delete;
  TitleBarHost& operator=(const TitleBarHost&) = delete;
  ~TitleBarHost();

  // Starts the bar's instance, once; until then the band is drawn in the bar's background.
  // The window calls it when the instance costs its page least.
  void start();

  void update(const TitleBarState& state);
  void updateSite(const SiteIdentity& site);
  // The page's zoom level in per cent; the bar shows it while it is not 100.
  void updateZoom(std::uint32_t percent);
  // Shown by the bar's maximise control.
  void updateMaximized(bool maximized);
  // The page's load, from 0 to 1. Sent at most every so often, the newest value last, so
  // that a busy load does not flood the bar.
  void updateProgress(double fraction);

  // Whether the keyboard focus is in the bar: the window's keys then go to its buttons.
  bool hasFocus() const;
  // Puts the keyboard focus on the bar's first enabled button, or its last; false while no
  // bar is embedded to take it.
  enum class FocusEnd { First, Last };
  bool takeFocus(FocusEnd end);

  // The band's widget that shows the bar and takes its input (for tests that feed it).
  GtkWidget* widget() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tallowmere
