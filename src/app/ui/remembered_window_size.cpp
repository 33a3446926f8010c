/*
 * Restores a GTK window's size and maximised state from a small text file at construction, and
 * writes them back when the window hides. In between, each size allocation goes through
 * followSize, which keeps the last size the window had on its own terms. Saving refreshes that
 * size once more and adds the maximised flag of the moment. Failures to read or write are printed
 * and otherwise ignored.
 */
#include "app/ui/remembered_window_size.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <memory>

#include "glib/gobject_ref.hpp"

namespace tallowmere {

namespace {

std::string statePath() {
  const std::unique_ptr<char, decltype(&g_free)> path(
      g_build_filename(g_get_user_state_dir(), "tallowmere", "main-window-size", nullptr), &g_free);
  return path.get();
}

}  // namespace

RememberedWindowSize::RememberedWindowSize(Gtk::Window& window, int defaultWidth, int defaultHeight)
    : window_(window), path_(statePath()), size_{defaultWidth, defaultHeight, false} {
  char* contents = nullptr;
  gsize length = 0;
  GErrorOwner error;
  if (g_file_get_contents(path_.c_str(), &contents, &length, &error.error)) {
    const std::unique_ptr<char, decltype(&g_free)> text(contents, &g_free);
    const ParsedWindowSize parsed = parseWindowSize(std::string_view(text.get(), length));
    if (parsed.size) {
      size_ = *parsed.size;
    } else {
      g_printerr("The main window's size was not restored: %s is broken: %s\n", path_.c_str(),
                 parsed.problem.c_str());
    }
  } else if (!g_error_matches(error.error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
    g_printerr("The main window's size was not restored: %s\n", error.error->message);
  }
  // Set even when the window starts maximised, so that it has this size to return to.
  window_.set_default_size(size_.width, size_.height);
  if (size_.maximized) window_.maximize();
  sizeFollower_ =
      window_.signal_size_allocate().connect([this](Gtk::Allocation&) { followSize(); });
  saver_ = window_.signal_hide().connect([this] { save(); });
}

RememberedWindowSize::~RememberedWindowSize() {
  // A sigc::connection does not disconnect itself when destroyed, and both handlers capture this.
  sizeFollower_.disconnect();
  saver_.disconnect();
}

void RememberedWindowSize::followSize() {
  const Glib::RefPtr<Gdk::Window> surface = window_.get_window();
  const auto placed =
      Gdk::WINDOW_STATE_MAXIMIZED | Gdk::WINDOW_STATE_FULLSCREEN | Gdk::WINDOW_STATE_TILED;
  // Without a surface, or while maximised, fullscreen or tiled, the earlier size stays. An 800 by
  // 560 window maximised to 1920 by 1080 is thus saved as 800, 560 and true.
  if (!surface || (surface->get_state() & placed) != Gdk::WindowState(0)) return;
  window_.get_size(size_.width, size_.height);
}

void RememberedWindowSize::save() {
  // A resize may not have reached the layout yet; the window's size has it already.
  followSize();
  WindowSize size = size_;
  // followSize never updates the flag, so size_ still holds the one from construction.
  size.maximized = window_.is_maximized();
  const std::unique_ptr<char, decltype(&g_free)> folder(g_path_get_dirname(path_.c_str()), &g_free);
  GErrorOwner error;
  const std::string text = formatWindowSize(size);
  // g_file_set_contents does not create folders; an existing folder counts as success here.
  if (g_mkdir_with_parents(folder.get(), 0700) != 0) {
    g_printerr("The main window's size was not saved: cannot make %s\n", folder.get());
  } else if (!g_file_set_contents(path_.c_str(), text.c_str(), static_cast<gssize>(text.size()),
                                  &error.error)) {
    g_printerr("The main window's size was not saved: %s\n", error.error->message);
  }
}

}  // namespace tallowmere
