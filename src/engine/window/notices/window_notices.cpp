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
}

}  // namespace tallowmere
