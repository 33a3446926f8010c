#include "titlebar/title_bar_host.hpp"

namespace tallowmere {

// Placeholder until the bar is drawn by its own instance: the band stays empty.
struct TitleBarHost::Impl {};

TitleBarHost::TitleBarHost(Gtk::Box& band, int height, TitleBarCommands&)
    : impl_(std::make_unique<Impl>()) {
  band.set_size_request(-1, height);
}

TitleBarHost::~TitleBarHost() = default;

void TitleBarHost::update(const TitleBarState&) {}

}  // namespace tallowmere
