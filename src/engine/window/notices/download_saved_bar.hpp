#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/window/notices/passing_notice.hpp"
#include "glib/main_loop.hpp"
#include "glib/scoped_connection.hpp"

namespace tallowmere {

// How long the notice of a saved download stays by itself, and after the user has left it.
inline constexpr std::chrono::seconds kDownloadNoticeLifetime(12);
inline constexpr std::chrono::seconds kDownloadNoticeAfterUse(4);

// Says that a download the user asked for has been saved, with a way to the file in its folder.
// A new one takes the place of the last; it leaves by itself a while later, unless the user is
// at it, or when the user closes it.
class DownloadSavedBar {
 public:
  // focusPage gives the keyboard back to the page when the notice with the focus closes.
  DownloadSavedBar(Gtk::Window& window, std::function<void()> focusPage);
  ~DownloadSavedBar();
  DownloadSavedBar(const DownloadSavedBar&) = delete;
  DownloadSavedBar& operator=(const DownloadSavedBar&) = delete;

  Gtk::Widget& widget() { return area_; }
  // The file is at path (in the file system's encoding).
  void saved(const std::string& path);
  // Goes at once: what it told of is no longer what the window is about.
  void dismiss();

 private:
  void onResponse(int response);
  void openFolder();
  // The file manager's answer to the request to show the file.
  void shownInFileManager(unsigned request, const GError* error);
  // The fallback: the folder opened by its address with the desktop's default handler.
  void openFolderByAddress(unsigned request, std::string fileManagerError);
  void folderNotOpened(const std::string& why);
  // Arms the notice's departure from what the user is doing.
  void update();

  Gtk::Window& window_;
  std::function<void()> focusPage_;
  // Has a window of its own, so that the pointer's coming and going are seen.
  Gtk::EventBox area_;
  Gtk::InfoBar bar_;
  Gtk::Label text_;
  std::string path_;
  std::string name_;
  PassingNotice lifetime_{kDownloadNoticeLifetime, kDownloadNoticeAfterUse};
  SourceGuard leave_;
  ScopedConnection focusWatch_;
  // Which Open Folder the answers on their way belong to: only the last one's may speak.
  unsigned request_ = 0;
  // What answers on their way hold: none of them speaks once the notice is gone.
  std::shared_ptr<DownloadSavedBar*> self_ = std::make_shared<DownloadSavedBar*>(this);
};

}  // namespace tallowmere
