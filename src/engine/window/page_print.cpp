/*
 * Runs one print dialog at a time and starts the print from its answer. A request from the user or
 * the page reaches show(), which fills open_; the dialog's response reaches answer(), which prints
 * on OK and moves the dialog to answered_ until the main loop drops it. An empty open_ means that
 * a new dialog may be made, unless closeAll() has run.
 */
#include "engine/window/page_print.hpp"

#include <gtkmm/checkbutton.h>
#include <gtkmm/printunixdialog.h>

#include <chrono>
#include <utility>

namespace tallowmere {

namespace {

// What the engine lays out itself when it prints.
const Gtk::PrintCapabilities kEngineCapabilities =
    Gtk::PRINT_CAPABILITY_PAGE_SET | Gtk::PRINT_CAPABILITY_COPIES | Gtk::PRINT_CAPABILITY_COLLATE |
    Gtk::PRINT_CAPABILITY_REVERSE | Gtk::PRINT_CAPABILITY_SCALE | Gtk::PRINT_CAPABILITY_NUMBER_UP |
    Gtk::PRINT_CAPABILITY_NUMBER_UP_LAYOUT;

}  // namespace

// A dialog and its optional check button. Members go in reverse order, so the button is destroyed
// before the dialog it is packed in.
struct PagePrint::Open {
  std::unique_ptr<Gtk::PrintUnixDialog> dialog;
  std::unique_ptr<Gtk::CheckButton> stopMore;
};

PagePrint::PagePrint(WebKitWebView* view, Gtk::Window& window) : view_(view), window_(window) {}

// Defined here, where Open is complete, as the unique_ptr members need.
PagePrint::~PagePrint() = default;

void PagePrint::openDialog() {
  if (closed_) return;
  if (open_) {
    open_->dialog->present();
    return;
  }
  show(false);
}

void PagePrint::pageAsked() {
  if (closed_ || blocked_ == Blocked::Yes || open_) return;
  // Only requests that open a dialog count: the first makes 1 and offers no check button, the
  // second makes 2 and does.
  ++pagePrints_;
  show(pagePrints_ >= 2);
}

void PagePrint::newPage() {
  pagePrints_ = 0;
  blocked_ = Blocked::No;
}

void PagePrint::closeAll() {
  closed_ = true;
  // Not answered: nothing prints.
  open_.reset();
  answered_.reset();
  dropAnswered_.reset();
}

void PagePrint::show(bool offerStop) {
  auto open = std::make_unique<Open>();
  open->dialog = std::make_unique<Gtk::PrintUnixDialog>(window_, "Print");
  Gtk::PrintUnixDialog& dialog = *open->dialog;
  dialog.set_modal(false);
  dialog.set_manual_capabilities(kEngineCapabilities);
  dialog.set_embed_page_setup(true);
  if (settings_) dialog.set_settings(settings_);
  if (pageSetup_) dialog.set_page_setup(pageSetup_);
  if (offerStop) {
    open->stopMore = std::make_unique<Gtk::CheckButton>("_Don't let this page print again", true);
    open->stopMore->set_margin_start(12);
    open->stopMore->set_margin_end(12);
    dialog.get_content_area()->pack_end(*open->stopMore, Gtk::PACK_SHRINK);
    open->stopMore->show();
  }
  dialog.signal_response().connect([this](int response) { answer(response); });
  dialog.present();
  open_ = std::move(open);
}

void PagePrint::answer(int response) {
  if (!open_) return;
  Gtk::PrintUnixDialog& dialog = *open_->dialog;
  // The tick holds whichever button was pressed, Cancel too.
  if (open_->stopMore && open_->stopMore->get_active()) blocked_ = Blocked::Yes;
  dialog.hide();
  if (response == Gtk::RESPONSE_OK) {
    settings_ = dialog.get_settings();
    pageSetup_ = dialog.get_page_setup();
    // An operation of our own, whoever asked: the page's print() returned long ago, and the
    // page prints as it is now.
    printing_ = GObjectRef<WebKitPrintOperation>::adopt(webkit_print_operation_new(view_));
    webkit_print_operation_set_print_settings(printing_.get(), settings_->gobj());
    if (pageSetup_) webkit_print_operation_set_page_setup(printing_.get(), pageSetup_->gobj());
    webkit_print_operation_print(printing_.get());
  }
  // Leaves open_ empty, so the next request gets a new dialog at once, while this one lives on
  // until its response signal has returned.
  answered_ = std::move(open_);
  dropAnswered_ = SourceGuard(callLater(std::chrono::milliseconds(0), [this] {
    dropAnswered_.forget();
    answered_.reset();
  }));
}

}  // namespace tallowmere
