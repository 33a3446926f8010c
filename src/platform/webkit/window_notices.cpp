/*
 * Stacks two notice widgets in a vertical box, handing the caller's stopPage to one and the window
 * to the other.
 */
#include "platform/webkit/window_notices.hpp"

#include <utility>

namespace tallowmere {

WindowNotices::WindowNotices(Gtk::Window& window, std::function<void()> stopPage)
    : box_(Gtk::ORIENTATION_VERTICAL), notAnswering_(std::move(stopPage)), downloadSaved_(window) {
  box_.pack_start(notAnswering_.widget(), Gtk::PACK_SHRINK);
  box_.pack_start(downloadSaved_.widget(), Gtk::PACK_SHRINK);
}

}  // namespace tallowmere
