#include "engine/window/find_bar.hpp"

#include <atk/atk.h>
#include <glib.h>

#include <utility>

namespace tallowmere {

namespace {

constexpr guint32 kFindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
// Room for the longest count, so that nothing moves when it changes.
// Orange, apart from the engine's yellow for the other matches, in the light and the dark theme
// alike; a page's own selection style still wins.
constexpr char kCurrentMatchStyle[] = "::selection { background-color: #ff9632; color: #000; }";
constexpr int kCountChars = 13;
// Narrow enough for a narrow window; as wide as GNOME's search entries where there is room.
constexpr int kEntryMinChars = 12;
constexpr int kEntryChars = 30;

void nameFor(Gtk::Widget& widget, const char* name) {
  atk_object_set_name(gtk_widget_get_accessible(widget.gobj()), name);
}

void setUpIconButton(Gtk::Button& button, const char* iconName, const char* name,
                     const char* tooltip) {
  button.set_image_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
  button.set_tooltip_text(tooltip);
  nameFor(button, name);
}

}  // namespace

void FindCount::searched() {
  ++waiting_;
  total_.reset();
  position_ = 0;
}

void FindCount::counted(unsigned total) {
  // An answer to an earlier text, typed over before its count came in.
  if (waiting_ == 0 || --waiting_ != 0) return;
  total_ = total;
  if (total != 0 && total <= kMaxCountedMatches) {
    position_ = ((position_ % total) + total) % total;
  }
}

void FindCount::stepped(int by) {
  position_ += by;
  if (total_ && *total_ != 0 && *total_ <= kMaxCountedMatches) {
    const auto total = static_cast<std::int64_t>(*total_);
    position_ = ((position_ % total) + total) % total;
  }
}

std::string FindCount::text() const {
  if (!total_) return {};
  if (*total_ == 0) return "No matches";
  // The engine says G_MAXUINT for more than it was asked to count.
  if (*total_ > kMaxCountedMatches) {
    return std::to_string(kMaxCountedMatches) + "+ matches";
  }
  return std::to_string(position_ + 1) + " of " + std::to_string(*total_);
}

FindBar::FindBar(WebKitWebView* view, std::function<void()> focusPage)
    : controller_(webkit_web_view_get_find_controller(view)),
      content_(webkit_web_view_get_user_content_manager(view)),
      currentMatchStyle_(
          webkit_user_style_sheet_new(kCurrentMatchStyle, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                      WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr),
          &webkit_user_style_sheet_unref),
      focusPage_(std::move(focusPage)),
      box_(Gtk::ORIENTATION_HORIZONTAL, 6),
      steps_(Gtk::ORIENTATION_HORIZONTAL, 0) {
  entry_.set_placeholder_text("Find in page");
  entry_.set_width_chars(kEntryMinChars);
  entry_.set_max_width_chars(kEntryChars);
  nameFor(entry_, "Find in page");
  setUpIconButton(previous_, "go-up-symbolic", "Previous match", "Previous match (Shift+Enter)");
  setUpIconButton(next_, "go-down-symbolic", "Next match", "Next match (Enter)");
  // The entry and its steps as one control, as GNOME's search bars show them.
  steps_.get_style_context()->add_class("linked");
  steps_.pack_start(entry_, Gtk::PACK_SHRINK);
  steps_.pack_start(previous_, Gtk::PACK_SHRINK);
  steps_.pack_start(next_, Gtk::PACK_SHRINK);
  count_.set_width_chars(kCountChars);
  count_.set_max_width_chars(kCountChars);
  count_.set_xalign(0.0F);
  count_.set_ellipsize(Pango::ELLIPSIZE_END);
  // GTK's own close button, as the search bar's would be, but named.
  setUpIconButton(close_, "window-close-symbolic", "Close find bar", "Close (Escape)");
  close_.set_relief(Gtk::RELIEF_NONE);
  close_.set_valign(Gtk::ALIGN_CENTER);
  box_.pack_start(steps_, Gtk::PACK_SHRINK);
  box_.pack_start(count_, Gtk::PACK_SHRINK);
  box_.pack_start(close_, Gtk::PACK_SHRINK);
  bar_.add(box_);
  // The search bar's own entry link would empty the entry as the bar closes; the window's
  // Escape closes it instead.
  bar_.set_show_close_button(false);
  entry_.signal_search_changed().connect([this] { search(); });
  entry_.signal_activate().connect([this] { next(); });
  entry_.signal_next_match().connect([this] { next(); });
  entry_.signal_previous_match().connect([this] { previous(); });
  entry_.signal_stop_search().connect([this] { close(); });
  entry_.signal_key_press_event().connect([this](GdkEventKey* event) { return onEntryKey(event); },
                                          false);
  entry_.signal_button_press_event().connect(
      [this](GdkEventButton*) {
        keepSelected_ = false;
        return false;
      },
      false);
  entry_.property_selection_bound().signal_changed().connect([this] { onSelectionChanged(); });
  previous_.signal_clicked().connect([this] { previous(); });
  next_.signal_clicked().connect([this] { next(); });
  close_.signal_clicked().connect([this] { close(); });
  bar_.property_search_mode_enabled().signal_changed().connect([this] {
    // Closed by its own button too: the page keeps no highlights, and has the keys again.
    if (isOpen()) return;
    keepSelected_ = false;
    reselect_.reset();
    // Counted afresh when it opens again.
    count_.set_text("");
    webkit_find_controller_search_finish(controller_);
    webkit_user_content_manager_remove_style_sheet(content_, currentMatchStyle_.get());
    focusPage_();
  });
}

void FindBar::open() {
  const bool wasOpen = isOpen();
  bar_.set_search_mode(true);
  entry_.grab_focus();
  entry_.select_region(0, -1);
  if (wasOpen) return;
  keepSelected_ = !entry_.get_text().empty();
  webkit_user_content_manager_add_style_sheet(content_, currentMatchStyle_.get());
  // The last text, highlighted again from the start.
  search();
}

void FindBar::close() {
  bar_.set_search_mode(false);
}

void FindBar::search() {
  const Glib::ustring text = entry_.get_text();
  if (text.empty()) {
    webkit_find_controller_search_finish(controller_);
    findCount_ = FindCount{};
    showCount();
    return;
  }
  findCount_.searched();
  showCount();
  // Counted first: a count takes down the highlights of the search before it. Asked for more
  // than one match, the search highlights them all.
  webkit_find_controller_count_matches(controller_, text.c_str(), kFindOptions, kMaxCountedMatches);
  webkit_find_controller_search(controller_, text.c_str(), kFindOptions, kMaxCountedMatches);
}

void FindBar::pageLoaded() {
  if (isOpen()) search();
}

void FindBar::counted(unsigned total) {
  findCount_.counted(total);
  showCount();
}

void FindBar::showCount() {
  count_.set_text(findCount_.text());
}

void FindBar::next() {
  if (entry_.get_text().empty()) return;
  webkit_find_controller_search_next(controller_);
  findCount_.stepped(1);
  showCount();
}

void FindBar::previous() {
  if (entry_.get_text().empty()) return;
  webkit_find_controller_search_previous(controller_);
  findCount_.stepped(-1);
  showCount();
}

void FindBar::onSelectionChanged() {
  int start = 0;
  int end = 0;
  if (!keepSelected_ || entry_.get_selection_bounds(start, end)) return;
  // Not from within the entry's own handling of the lost selection.
  reselect_ = SourceGuard(callLater(std::chrono::milliseconds(0), [this] {
    reselect_.forget();
    if (keepSelected_) entry_.select_region(0, -1);
  }));
}

bool FindBar::onEntryKey(GdkEventKey* event) {
  keepSelected_ = false;
  const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                     event->keyval == GDK_KEY_ISO_Enter;
  const unsigned modifiers = event->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK);
  if (!enter || modifiers != GDK_SHIFT_MASK) return false;
  previous();
  return true;
}

}  // namespace tallowmere
