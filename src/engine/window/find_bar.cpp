#include "engine/window/find_bar.hpp"

#include <glib.h>

#include <utility>

namespace tallowmere {

namespace {

constexpr guint32 kFindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

}  // namespace

std::string matchCountText(unsigned count) {
  if (count == 0) return "No matches";
  if (count == 1) return "1 match";
  return std::to_string(count) + " matches";
}

FindBar::FindBar(WebKitWebView* view, std::function<void()> focusPage)
    : controller_(webkit_web_view_get_find_controller(view)),
      focusPage_(std::move(focusPage)),
      box_(Gtk::ORIENTATION_HORIZONTAL, 6) {
  entry_.set_placeholder_text("Find in page");
  entry_.set_width_chars(30);
  box_.pack_start(entry_, Gtk::PACK_SHRINK);
  box_.pack_start(count_, Gtk::PACK_SHRINK);
  bar_.add(box_);
  bar_.connect_entry(entry_);
  bar_.set_show_close_button(true);
  entry_.signal_search_changed().connect([this] { search(); });
  entry_.signal_activate().connect([this] { next(); });
  entry_.signal_next_match().connect([this] { next(); });
  entry_.signal_previous_match().connect([this] { previous(); });
  entry_.signal_key_press_event().connect([this](GdkEventKey* event) { return onEntryKey(event); },
                                          false);
  bar_.property_search_mode_enabled().signal_changed().connect([this] {
    // Closed by its own button too: the page keeps no highlights, and has the keys again.
    if (isOpen()) return;
    webkit_find_controller_search_finish(controller_);
    focusPage_();
  });
}

void FindBar::open() {
  bar_.set_search_mode(true);
  entry_.grab_focus();
  entry_.select_region(0, -1);
}

void FindBar::close() {
  bar_.set_search_mode(false);
}

void FindBar::search() {
  const Glib::ustring text = entry_.get_text();
  if (text.empty()) {
    webkit_find_controller_search_finish(controller_);
    count_.set_text("");
    return;
  }
  // The answer counts the matches too: the page is walked once.
  answers_.searched();
  webkit_find_controller_search(controller_, text.c_str(), kFindOptions, G_MAXUINT);
}

void FindBar::pageLoaded() {
  if (isOpen()) search();
}

void FindBar::foundText(unsigned count) {
  // An answer to an earlier text, to next or previous, or for a text the user has cleared.
  if (!answers_.answered() || entry_.get_text().empty()) return;
  count_.set_text(matchCountText(count));
}

void FindBar::failedToFind() {
  if (!answers_.answered() || entry_.get_text().empty()) return;
  count_.set_text(matchCountText(0));
}

void FindBar::next() {
  if (!entry_.get_text().empty()) webkit_find_controller_search_next(controller_);
}

void FindBar::previous() {
  if (!entry_.get_text().empty()) webkit_find_controller_search_previous(controller_);
}

bool FindBar::onEntryKey(GdkEventKey* event) {
  const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                     event->keyval == GDK_KEY_ISO_Enter;
  const unsigned modifiers = event->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK);
  if (!enter || modifiers != GDK_SHIFT_MASK) return false;
  previous();
  return true;
}

}  // namespace tallowmere
