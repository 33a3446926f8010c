#include "titlebar/bar/offscreen_bar.hpp"

#include <atk/atk.h>
#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "glib/g_text.hpp"
#include "titlebar/protocol/title_bar_error.hpp"

namespace tallowmere {
namespace {

constexpr std::size_t kBuffers = 2;

struct CairoSurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct EventFree {
  void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
using EventOwner = std::unique_ptr<GdkEvent, EventFree>;

// The window's offset from the toplevel it belongs to.
void offsetOf(GdkWindow* window, GdkWindow* top, int* x, int* y) {
  *x = 0;
  *y = 0;
  for (GdkWindow* at = window; at != nullptr && at != top; at = gdk_window_get_parent(at)) {
    int dx = 0;
    int dy = 0;
    gdk_window_get_position(at, &dx, &dy);
    *x += dx;
    *y += dy;
  }
}

// What crossing, motion and button events share: their window, time, place and modifiers.
template <typename PointerEvent>
void placeEvent(PointerEvent& event, GdkWindow* window, const PointerInput& input, GdkWindow* top,
                const BandPlace& place) {
  int dx = 0;
  int dy = 0;
  offsetOf(window, top, &dx, &dy);
  event.window = GDK_WINDOW(g_object_ref(window));
  event.time = input.time;
  event.x = input.x - dx;
  event.y = input.y - dy;
  event.x_root = input.x + place.x;
  event.y_root = input.y + place.y;
  event.state = input.state;
}

// The deepest mapped window under the point, as GDK itself would pick it.
GdkWindow* windowAt(GdkWindow* window, int x, int y) {
  for (GList* child = gdk_window_peek_children(window); child != nullptr; child = child->next) {
    auto* candidate = static_cast<GdkWindow*>(child->data);
    if (!gdk_window_is_visible(candidate)) continue;
    int left = 0;
    int top = 0;
    gdk_window_get_position(candidate, &left, &top);
    if (x >= left && y >= top && x < left + gdk_window_get_width(candidate) &&
        y < top + gdk_window_get_height(candidate)) {
      return windowAt(candidate, x - left, y - top);
    }
  }
  return window;
}

bool isModifierKey(guint keyval) {
  return (keyval >= GDK_KEY_Shift_L && keyval <= GDK_KEY_Hyper_R) ||
         keyval == GDK_KEY_ISO_Level3_Shift || keyval == GDK_KEY_ISO_Level5_Shift ||
         keyval == GDK_KEY_Mode_switch || keyval == GDK_KEY_Num_Lock;
}

bool leavesForward(GtkDirectionType direction) {
  return direction == GTK_DIR_TAB_FORWARD;
}

constexpr char kTooltipKey[] = "tallowmere-bar-tooltip";

const char* barTooltipOf(GtkWidget* widget) {
  return static_cast<const char*>(g_object_get_data(G_OBJECT(widget), kTooltipKey));
}

void collectTooltips(GtkWidget* widget, GtkWidget* top, Tooltips& tips) {
  if (!gtk_widget_is_drawable(widget)) return;
  const char* text = barTooltipOf(widget);
  if (text != nullptr && *text != '\0' && tips.areas.size() < kMaxTooltips) {
    int x = 0;
    int y = 0;
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    if (gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y) && allocation.width > 0 &&
        allocation.height > 0) {
      tips.areas.push_back(TooltipArea{{x, y, allocation.width, allocation.height}, text});
    }
  }
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr; child = child->next) {
      collectTooltips(static_cast<GtkWidget*>(child->data), top, tips);
    }
    g_list_free(children);
  }
}

}  // namespace

void setBarTooltip(GtkWidget* widget, const std::string& text) {
  const char* shown = barTooltipOf(widget);
  if (shown != nullptr && text == shown) return;
  g_object_set_data_full(G_OBJECT(widget), kTooltipKey, g_strdup(text.c_str()), g_free);
  atk_object_set_description(gtk_widget_get_accessible(widget), text.c_str());
  // The table goes to the window with the next frame.
  gtk_widget_queue_draw(widget);
}

OffscreenBar::OffscreenBar(GtkWidget* content, Sender send)
    : send_(std::move(send)), content_(content) {
  GtkWidget* window = window_.get();
  // On focus, GTK would ask the display for the modifiers held over the window's surface,
  // which this window has not: the bar has no mnemonics to show anyway.
  gtk_window_set_mnemonic_modifier(GTK_WINDOW(window), static_cast<GdkModifierType>(0));
  // Each state shows in one frame: a transition would send a dozen frames for each press.
  g_object_set(gtk_widget_get_settings(window), "gtk-enable-animations", FALSE, nullptr);
  gtk_container_add(GTK_CONTAINER(window), content);
  damaged_ = SignalConnection(
      window, "damage-event", G_CALLBACK(+[](GtkWidget*, GdkEventExpose* event, gpointer self) {
        auto* bar = static_cast<OffscreenBar*>(self);
        bar->damage_.push_back(
            PixelRect{event->area.x, event->area.y, event->area.width, event->area.height});
        bar->scheduleRender();
        return FALSE;
      }),
      this);
  // A GtkWindow wraps the focus around; the bar hands it back to the window at either end.
  focusMoved_ = SignalConnection(
      window, "focus", G_CALLBACK(+[](GtkWidget*, GtkDirectionType direction, gpointer self) {
        return static_cast<OffscreenBar*>(self)->onFocusMove(direction) ? TRUE : FALSE;
      }),
      this);
  gtk_widget_show(window);
  sendTooltips();

  // The window's own coordinates are the band's: a stand-in embedder with no surface puts
  // them where the band is on screen, so that accessible extents are the drawn ones.
  GdkWindowAttr attributes{};
  attributes.window_type = GDK_WINDOW_OFFSCREEN;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.width = 1;
  attributes.height = 1;
  // GDK keeps a reference of its own until the window is destroyed.
  embedder_ = GObjectRef<GdkWindow>::share(gdk_window_new(nullptr, &attributes, 0));
  GdkWindow* surface = gtk_widget_get_window(window);
  gdk_offscreen_window_set_embedder(surface, embedder_.get());
  // GTK's own painting of the window goes to memory of the process, not to the display.
  createSurface_ = SignalConnection(
      surface, "create-surface",
      G_CALLBACK(+[](GdkWindow* drawn, gint width, gint height, gpointer) -> cairo_surface_t* {
        const int scale = gdk_window_get_scale_factor(drawn);
        cairo_surface_t* pixels =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
        cairo_surface_set_device_scale(pixels, scale, scale);
        return pixels;
      }),
      nullptr);
  toEmbedder_ = SignalConnection(surface, "to-embedder",
                                 G_CALLBACK(+[](GdkWindow*, gdouble x, gdouble y, gdouble* outX,
                                                gdouble* outY, gpointer self) {
                                   const auto* bar = static_cast<OffscreenBar*>(self);
                                   *outX = x + bar->place_.x;
                                   *outY = y + bar->place_.y;
                                 }),
                                 this);
  fromEmbedder_ = SignalConnection(surface, "from-embedder",
                                   G_CALLBACK(+[](GdkWindow*, gdouble x, gdouble y, gdouble* outX,
                                                  gdouble* outY, gpointer self) {
                                     const auto* bar = static_cast<OffscreenBar*>(self);
                                     *outX = x - bar->place_.x;
                                     *outY = y - bar->place_.y;
                                   }),
                                   this);
  publishAccessible();
}

OffscreenBar::~OffscreenBar() {
  damaged_.disconnect();
  focusMoved_.disconnect();
  toEmbedder_.disconnect();
  fromEmbedder_.disconnect();
  createSurface_.disconnect();
  if (plug_) atk_plug_set_child(ATK_PLUG(plug_.get()), nullptr);
  // Taken out first: the view disconnects from its widgets before they are disposed.
  gtk_container_remove(GTK_CONTAINER(window_.get()), content_);
  gtk_widget_destroy(window_.get());
  gdk_window_destroy(embedder_.get());
}

void OffscreenBar::publishAccessible() {
  plug_ = GObjectRef<AtkObject>::adopt(atk_plug_new());
  atk_plug_set_child(ATK_PLUG(plug_.get()), gtk_widget_get_accessible(window_.get()));
  const GText id(atk_plug_get_id(ATK_PLUG(plug_.get())));
  // Without an accessibility bus there is nothing to embed.
  if (id && *id.get() != '\0') send_(AccessibleReady{id.get()}, -1);
}

void OffscreenBar::handle(const WindowMessage& message) {
  if (const auto* size = std::get_if<BandSize>(&message)) {
    resize(*size);
  } else if (const auto* place = std::get_if<BandPlace>(&message)) {
    place_ = *place;
  } else if (const auto* release = std::get_if<BufferRelease>(&message)) {
    for (Buffer& buffer : buffers_) {
      if (buffer.id == release->id) buffer.busy = false;
    }
    if (renderWaiting_) scheduleRender();
  } else if (const auto* input = std::get_if<PointerInput>(&message)) {
    pointer(*input);
  } else if (const auto* keyInput = std::get_if<KeyInput>(&message)) {
    key(*keyInput);
  } else {
    focus(std::get<FocusInput>(message));
  }
}

void OffscreenBar::resize(const BandSize& size) {
  if (size_ == size) return;
  const bool newPixels = !size_ || size_->width != size.width || size_->scale != size.scale ||
                         size_->height != size.height;
  size_ = size;
  gtk_widget_set_size_request(window_.get(), static_cast<int>(size.width),
                              static_cast<int>(size.height));
  if (newPixels) buffers_.clear();
  // Drawn once GTK has laid the window out at its new size: its damage asks for the frame.
  fullDamage_ = true;
  gtk_widget_queue_draw(window_.get());
}

void OffscreenBar::scheduleRender() {
  if (renderSoon_.active()) return;
  // After GTK's own layout and paint of this turn.
  renderSoon_ = SourceGuard(g_idle_add_full(
      GDK_PRIORITY_REDRAW + 1,
      [](gpointer self) -> gboolean {
        auto* bar = static_cast<OffscreenBar*>(self);
        bar->renderSoon_.forget();
        runGuarded([&] { bar->render(); });
        return G_SOURCE_REMOVE;
      },
      this, nullptr));
}

void OffscreenBar::render() {
  if (!size_) return;
  GtkWidget* window = window_.get();
  // A message handled since GTK's own layout may have changed a widget (a label's text): GTK
  // draws only a laid-out window.
  gtk_container_check_resize(GTK_CONTAINER(window));
  GtkAllocation allocation;
  gtk_widget_get_allocation(window, &allocation);
  // Not laid out at the band's size yet: the next damage brings it.
  if (allocation.width != static_cast<int>(size_->width) ||
      allocation.height != static_cast<int>(size_->height)) {
    return;
  }
  const int scale = static_cast<int>(size_->scale);
  const int width = allocation.width * scale;
  const int height = allocation.height * scale;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  if (buffers_.empty()) {
    for (std::size_t i = 0; i < kBuffers; ++i) {
      auto shared = makeSharedPixels(static_cast<std::size_t>(stride) * height);
      if (!shared) throw TitleBarError("no shared memory for the title bar's pixels");
      buffers_.push_back(Buffer{nextId_++, std::move(*shared), false});
      const Buffer& buffer = buffers_.back();
      send_(BufferOffer{buffer.id, static_cast<std::uint32_t>(width),
                        static_cast<std::uint32_t>(height), static_cast<std::uint32_t>(stride),
                        size_->scale},
            buffer.shared.fd.get());
    }
    fullDamage_ = true;
  }
  const auto free = std::find_if(buffers_.begin(), buffers_.end(),
                                 [](const Buffer& buffer) { return !buffer.busy; });
  renderWaiting_ = free == buffers_.end();
  if (renderWaiting_) return;

  // The whole strip is drawn each time; only the damage is copied by the window.
  const std::unique_ptr<cairo_surface_t, CairoSurfaceFree> surface(
      cairo_image_surface_create_for_data(free->shared.pixels.data(), CAIRO_FORMAT_ARGB32, width,
                                          height, stride));
  cairo_surface_set_device_scale(surface.get(), scale, scale);
  {
    const std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    gtk_widget_draw(window, cr.get());
  }
  cairo_surface_flush(surface.get());

  FrameReady frame{free->id, {}};
  if (fullDamage_ || damage_.size() > kMaxDamageRects) {
    frame.damage.push_back(PixelRect{0, 0, width, height});
  } else {
    for (const PixelRect& rect : damage_) {
      const int left = std::clamp(rect.x * scale, 0, width);
      const int top = std::clamp(rect.y * scale, 0, height);
      const int right = std::clamp((rect.x + rect.width) * scale, 0, width);
      const int bottom = std::clamp((rect.y + rect.height) * scale, 0, height);
      if (right > left && bottom > top) {
        frame.damage.push_back(PixelRect{left, top, right - left, bottom - top});
      }
    }
  }
  fullDamage_ = false;
  damage_.clear();
  if (frame.damage.empty()) return;
  free->busy = true;
  send_(frame, -1);
  sendTooltips();
}

void OffscreenBar::sendTooltips() {
  Tooltips tips;
  collectTooltips(content_, window_.get(), tips);
  std::string encoded = encodeBarMessage(tips);
  if (encoded == sentTips_ || encoded.size() > kMaxTitleBarMessageBytes) return;
  sentTips_ = std::move(encoded);
  send_(tips, -1);
}

void OffscreenBar::deliver(GdkEvent* event) {
  const EventOwner owner(event);
  // From the devices GDK itself would name: the pointer's or the keyboard's.
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_.get()));
  const GdkEventType type = gdk_event_get_event_type(event);
  const bool fromKeyboard =
      type == GDK_KEY_PRESS || type == GDK_KEY_RELEASE || type == GDK_FOCUS_CHANGE;
  GdkDevice* device = seat == nullptr ? nullptr
                      : fromKeyboard  ? gdk_seat_get_keyboard(seat)
                                      : gdk_seat_get_pointer(seat);
  if (device == nullptr) {
    // A display without a seat (a headless compositor) has no device to name, and GTK would
    // look for one and report it missing. Nor has it a keyboard or a pointer whose input could
    // come: the bar only shows whether the window is active.
    if (type == GDK_FOCUS_CHANGE && event->focus_change.in) {
      gtk_widget_unset_state_flags(window_.get(), GTK_STATE_FLAG_BACKDROP);
    } else if (type == GDK_FOCUS_CHANGE) {
      gtk_widget_set_state_flags(window_.get(), GTK_STATE_FLAG_BACKDROP, FALSE);
    }
    return;
  }
  gdk_event_set_device(event, device);
  gdk_event_set_source_device(event, device);
  gtk_main_do_event(event);
}

void OffscreenBar::cross(GdkWindow* window, GdkEventType type, const PointerInput& input) {
  GdkEvent* event = gdk_event_new(type);
  placeEvent(event->crossing, window, input, gtk_widget_get_window(window_.get()), place_);
  event->crossing.mode = GDK_CROSSING_NORMAL;
  event->crossing.detail = GDK_NOTIFY_NONLINEAR;
  deliver(event);
}

void OffscreenBar::pointer(const PointerInput& input) {
  GdkWindow* top = gtk_widget_get_window(window_.get());
  if (top == nullptr) return;
  GdkWindow* under = nullptr;
  if (input.kind != PointerKind::Leave && input.x >= 0 && input.y >= 0 &&
      input.x < gdk_window_get_width(top) && input.y < gdk_window_get_height(top)) {
    under = windowAt(top, input.x, input.y);
  }
  // Crossings, as the display server reports them: during a press only for the grabbing window.
  if (under != hovered_.get()) {
    GdkWindow* grab = grabbed_.get();
    if (hovered_ && (grab == nullptr || grab == hovered_.get())) {
      cross(hovered_.get(), GDK_LEAVE_NOTIFY, input);
    }
    hovered_ = GObjectRef<GdkWindow>::share(under);
    if (under != nullptr && (grab == nullptr || grab == under)) {
      cross(under, GDK_ENTER_NOTIFY, input);
    }
  }
  if (input.kind == PointerKind::Enter || input.kind == PointerKind::Leave) return;

  GdkWindow* target = grabbed_ ? grabbed_.get() : under;
  if (target == nullptr) return;
  GdkEvent* event = nullptr;
  if (input.kind == PointerKind::Motion) {
    event = gdk_event_new(GDK_MOTION_NOTIFY);
    placeEvent(event->motion, target, input, top, place_);
  } else {
    const bool press = input.kind == PointerKind::Press;
    event = gdk_event_new(press ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
    placeEvent(event->button, target, input, top, place_);
    event->button.button = input.button;
    if (press && !grabbed_) grabbed_ = GObjectRef<GdkWindow>::share(target);
  }
  deliver(event);
  if (input.kind == PointerKind::Release) {
    grabbed_.reset();
    // The entry held back during the grab is owed now.
    if (under != nullptr && under != target) cross(under, GDK_ENTER_NOTIFY, input);
  }
}

void OffscreenBar::key(const KeyInput& input) {
  GdkWindow* top = gtk_widget_get_window(window_.get());
  if (top == nullptr) return;
  GdkEvent* event = gdk_event_new(input.press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
  event->key.window = GDK_WINDOW(g_object_ref(top));
  event->key.time = input.time;
  event->key.state = input.state;
  event->key.keyval = input.keyval;
  event->key.hardware_keycode = static_cast<guint16>(input.keycode);
  event->key.group = static_cast<guint8>(input.group);
  event->key.is_modifier = isModifierKey(input.keyval) ? 1 : 0;
  deliver(event);
}

void OffscreenBar::focus(FocusInput input) {
  GtkWindow* window = GTK_WINDOW(window_.get());
  switch (input) {
    case FocusInput::In:
    case FocusInput::Out: {
      GdkWindow* top = gtk_widget_get_window(window_.get());
      if (top == nullptr) return;
      GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
      event->focus_change.window = GDK_WINDOW(g_object_ref(top));
      event->focus_change.send_event = TRUE;
      event->focus_change.in = input == FocusInput::In ? TRUE : FALSE;
      deliver(event);
      return;
    }
    case FocusInput::Away:
      gtk_window_set_focus(window, nullptr);
      return;
    case FocusInput::First:
    case FocusInput::Last:
      // Reached from the keyboard: the focus shows.
      gtk_window_set_focus_visible(window, TRUE);
      gtk_window_set_focus(window, nullptr);
      gtk_widget_child_focus(
          window_.get(), input == FocusInput::First ? GTK_DIR_TAB_FORWARD : GTK_DIR_TAB_BACKWARD);
      return;
  }
}

bool OffscreenBar::onFocusMove(GtkDirectionType direction) {
  GtkWidget* window = window_.get();
  // Entering the bar: GtkWindow's own choice of the first or last button.
  if (gtk_container_get_focus_child(GTK_CONTAINER(window)) == nullptr) return false;
  if (gtk_widget_child_focus(content_, direction)) return true;
  // At an end: Tab and Shift+Tab leave the bar, arrows stay where they are.
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return true;
  gtk_window_set_focus(GTK_WINDOW(window), nullptr);
  send_(leavesForward(direction) ? FocusLeft::Next : FocusLeft::Previous, -1);
  return true;
}

}  // namespace tallowmere
