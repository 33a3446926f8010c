/*
 * Turns reports of the page's silence into a warning bar with two answers. Reports, answers and a
 * one-shot timer change notice_ first and then call update(), which shows or hides the bar as
 * notice_ says and sets the timer for the next moment notice_ gives. So the bar can change from
 * the timer alone, with no new report.
 */
#include "engine/window/notices/page_silence_bar.hpp"

#include <gtkmm/button.h>
#include <pangomm/attrlist.h>

#include <algorithm>
#include <utility>

#include "engine/health/page_silence_watch.hpp"
#include "engine/window/notices/notice_focus.hpp"

namespace tallowmere {

namespace {

enum Response { kWait = 1, kStop = 2 };

}  // namespace

PageNotAnsweringBar::PageNotAnsweringBar(std::function<void()> stopPage,
                                         std::function<void()> focusPage)
    : stopPage_(std::move(stopPage)),
      focusPage_(std::move(focusPage)),
      notice_(kPageAnswerThreshold),
      texts_(Gtk::ORIENTATION_VERTICAL, 2),
      headline_("This page is not responding", Gtk::ALIGN_START),
      advice_("You can wait for it to answer, or stop it.", Gtk::ALIGN_START) {
  Pango::AttrList bold;
  auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
  bold.insert(weight);
  headline_.set_attributes(bold);
  texts_.pack_start(headline_, Gtk::PACK_SHRINK);
  texts_.pack_start(advice_, Gtk::PACK_SHRINK);
  // Shown here because bar_.show() in update() shows the bar itself, not what was added to it.
  texts_.show_all();
  dynamic_cast<Gtk::Container&>(*bar_.get_content_area()).add(texts_);
  bar_.set_message_type(Gtk::MESSAGE_WARNING);
  // A click on them leaves the keys with the page.
  bar_.add_button("Wait", kWait)->set_focus_on_click(false);
  bar_.add_button("Stop", kStop)->set_focus_on_click(false);
  bar_.signal_response().connect([this](int response) { onResponse(response); });
  // Shown only while the page is silent, whatever shows the window.
  bar_.set_no_show_all(true);
}

void PageNotAnsweringBar::pageSilence(PageSilence silence,
                                      PageSilenceNotice::Clock::time_point silentSince) {
  notice_.pageSilence(silence, silentSince, PageSilenceNotice::Clock::now());
  update();
}

void PageNotAnsweringBar::onResponse(int response) {
  if (response == kWait) {
    notice_.userWaits(PageSilenceNotice::Clock::now());
  } else if (response == kStop) {
    notice_.userStops();
  }
  update();
  // Last, once bar and timer follow the answer: nothing here is touched after the callback.
  if (response == kStop) stopPage_();
}

void PageNotAnsweringBar::update() {
  if (notice_.showing()) {
    bar_.show();
  } else {
    hideNotice(bar_, focusPage_);
  }
  const auto recheck = notice_.recheckAt();
  if (!recheck) {
    recheck_.reset();
    return;
  }
  // Rounded up, so 250.3 ms waits 251: rounded down, the timer could fire before its moment. A
  // moment already past waits 0 ms.
  const auto wait =
      std::chrono::ceil<std::chrono::milliseconds>(*recheck - PageSilenceNotice::Clock::now());
  recheck_ = SourceGuard(callLater(std::max(wait, std::chrono::milliseconds(0)), [this] {
    // This source is running now, and update() resets or replaces the guard: it lets go first.
    recheck_.forget();
    notice_.timePassed(PageSilenceNotice::Clock::now());
    update();
  }));
}

}  // namespace tallowmere
