/*
 * Stacks two notices in one box and gives the warning precedence. The warning's own show and hide
 * signals drive the change: as it shows, the download notice is dismissed; as it hides, a path
 * held in savedMeanwhile_ is told.
 */
#include "engine/window/notices/window_notices.hpp"

#include <utility>

namespace tallowmere {

WindowNotices::WindowNotices(Gtk::Window& window, std::function<void()> stopPage,
                             std::function<void()> focusPage)
    : box_(Gtk::ORIENTATION_VERTICAL),
      notAnswering_(std::move(stopPage), focusPage),
      downloadSaved_(window, focusPage) {
  box_.pack_start(notAnswering_.widget(), Gtk::PACK_SHRINK);
  box_.pack_start(downloadSaved_.widget(), Gtk::PACK_SHRINK);
  notAnswering_.widget().signal_show().connect([this] { warningShown(); });
  notAnswering_.widget().signal_hide().connect([this] { warningHidden(); });
}

void WindowNotices::pageSilence(PageSilence silence,
                                PageSilenceNotice::Clock::time_point silentSince) {
  notAnswering_.pageSilence(silence, silentSince);
}

void WindowNotices::warningShown() {
  // What the user must decide on goes alone: the saved file's notice would only push it down.
  downloadSaved_.dismiss();
}

void WindowNotices::warningHidden() {
  // Emptied before the telling, so a held file is told once.
  if (auto path = std::exchange(savedMeanwhile_, std::nullopt)) downloadSaved_.saved(*path);
}

void WindowNotices::downloadSaved(const std::string& path) {
  // Told once the warning has gone.
  if (notAnswering_.widget().get_visible()) {
    // A later file replaces an earlier one: a.zip, then b.zip, leaves b.zip to tell.
    savedMeanwhile_ = path;
    return;
  }
  downloadSaved_.saved(path);
}

void WindowNotices::pageEnded() {
  // Otherwise a warning that hides afterwards would still tell of the file.
  savedMeanwhile_.reset();
  downloadSaved_.dismiss();
}

}  // namespace tallowmere
