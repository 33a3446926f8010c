#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "glib/gobject_ref.hpp"
#include "glib/main_loop.hpp"
#include "glib/signal_connection.hpp"
#include "titlebar/protocol/frame_buffers.hpp"
#include "titlebar/protocol/title_bar_protocol.hpp"

namespace tallowmere {

// A widget's tooltip in the bar, shown by the window from the table the bar sends, and its
// accessible description. Never GTK's own tooltip: setting one on a shown widget makes GTK look
// for the display's pointer, which a display without a seat reports as a critical error.
void setBarTooltip(GtkWidget* widget, const std::string& text);

// The bar's widgets in a window of no display's: drawn into shared buffers at the band's
// scale, fed with the input the window forwards, and published to accessibility through a
// plug the window embeds.
class OffscreenBar {
 public:
  // Sends one message, with the descriptor (or -1) passed along.
  using Sender = std::function<void(const BarMessage& message, int descriptor)>;

  OffscreenBar(GtkWidget* content, Sender send);
  OffscreenBar(const OffscreenBar&) = delete;
  OffscreenBar& operator=(const OffscreenBar&) = delete;
  ~OffscreenBar();

  void handle(const WindowMessage& message);

 private:
  struct Buffer {
    std::uint32_t id = 0;
    SharedPixels shared;
    bool busy = false;  // the window has a frame of it and has not released it
  };

  void resize(const BandSize& size);
  void scheduleRender();
  void render();
  void sendTooltips();
  void pointer(const PointerInput& input);
  void key(const KeyInput& input);
  void focus(FocusInput input);
  bool onFocusMove(GtkDirectionType direction);
  void cross(GdkWindow* window, GdkEventType type, const PointerInput& input);
  void deliver(GdkEvent* event);
  void publishAccessible();

  Sender send_;
  GtkWidget* content_;
  GObjectRef<GtkWidget> window_ = GObjectRef<GtkWidget>::share(gtk_offscreen_window_new());
  GObjectRef<GdkWindow> embedder_;  // stands for the band: places the bar's extents on screen
  GObjectRef<AtkObject> plug_;
  SignalConnection damaged_;
  SignalConnection focusMoved_;
  SignalConnection toEmbedder_;
  SignalConnection fromEmbedder_;
  SignalConnection createSurface_;
  std::optional<BandSize> size_;
  BandPlace place_;
  std::vector<Buffer> buffers_;
  std::uint32_t nextId_ = 1;
  bool fullDamage_ = true;
  std::vector<PixelRect> damage_;  // logical pixels, since the last frame
  bool renderWaiting_ = false;     // both buffers were busy
  SourceGuard renderSoon_;
  std::string sentTips_;
  GObjectRef<GdkWindow> hovered_;
  GObjectRef<GdkWindow> grabbed_;  // the implicit grab of a pressed button
};

}  // namespace tallowmere
