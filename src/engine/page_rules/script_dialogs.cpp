#include "engine/page_rules/script_dialogs.hpp"

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/messagedialog.h>

#include <utility>

namespace tallowmere {

namespace {

struct ScriptDialogRelease {
  void operator()(WebKitScriptDialog* dialog) const {
    // Tells the page its dialog is over, with whatever answer was set.
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
  }
};
using ScriptDialogRef = std::unique_ptr<WebKitScriptDialog, ScriptDialogRelease>;

// What a dialog that the user never saw answers: nothing confirmed, no text, and leaving the
// page allowed (a page may not keep the user on it).
void answerDismissed(WebKitScriptDialog* dialog) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      break;
  }
}

}  // namespace

struct ScriptDialogs::Open {
  ScriptDialogRef request;
  std::unique_ptr<Gtk::MessageDialog> dialog;
  std::unique_ptr<Gtk::Entry> entry;
  std::unique_ptr<Gtk::CheckButton> stopMore;
};

ScriptDialogs::ScriptDialogs(Gtk::Window& parent) : parent_(parent) {}

ScriptDialogs::~ScriptDialogs() {
  if (open_) answerDismissed(open_->request.get());
}

void ScriptDialogs::newPage() {
  shownOnPage_ = 0;
  blocked_ = Blocked::No;
}

void ScriptDialogs::show(WebKitScriptDialog* request, const std::string& host) {
  // One page process waits on one dialog at a time; anything else is dismissed.
  if (blocked_ == Blocked::Yes || open_) {
    answerDismissed(request);
    return;
  }
  ++shownOnPage_;
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(request);
  const bool leaving = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
  auto open = std::make_unique<Open>();
  open->request = ScriptDialogRef(webkit_script_dialog_ref(request));

  // The engine names no frame: the dialog may come from another site's frame in the page, so
  // the heading places it on the site without saying that the site wrote it.
  const std::string heading = leaving        ? "Leave this page?"
                              : host.empty() ? "This page says"
                                             : "A page on " + host + " says";
  // Not modal: a modal dialog's grab would hold back the close of its window, and a page that
  // shows dialog after dialog would keep its window open. The page waits on the dialog anyway.
  open->dialog = std::make_unique<Gtk::MessageDialog>(
      parent_, heading, false, leaving ? Gtk::MESSAGE_QUESTION : Gtk::MESSAGE_INFO,
      Gtk::BUTTONS_NONE, false);
  Gtk::MessageDialog& dialog = *open->dialog;
  // Named for the window list and a screen reader as it is headed.
  dialog.set_title(heading);
  const char* message = webkit_script_dialog_get_message(request);
  dialog.set_secondary_text(
      leaving ? "Changes you made may not be saved." : (message ? message : ""), false);
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      dialog.add_button("_OK", Gtk::RESPONSE_OK);
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
      dialog.add_button("_OK", Gtk::RESPONSE_OK);
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      dialog.add_button("_Stay", Gtk::RESPONSE_CANCEL);
      dialog.add_button("_Leave", Gtk::RESPONSE_OK);
      break;
  }
  dialog.set_default_response(Gtk::RESPONSE_OK);
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    open->entry = std::make_unique<Gtk::Entry>();
    const char* text = webkit_script_dialog_prompt_get_default_text(request);
    open->entry->set_text(text ? text : "");
    open->entry->set_activates_default(true);
    dialog.get_message_area()->pack_start(*open->entry, Gtk::PACK_SHRINK);
  }
  if (shownOnPage_ >= 2) {
    open->stopMore =
        std::make_unique<Gtk::CheckButton>("_Don't let this page show more dialogs", true);
    dialog.get_message_area()->pack_start(*open->stopMore, Gtk::PACK_SHRINK);
  }
  // The keys go to the default answer (the prompt's text), never to the opt-out, which Space
  // would tick.
  if (open->entry) {
    open->entry->grab_focus();
  } else {
    dialog.get_widget_for_response(Gtk::RESPONSE_OK)->grab_focus();
  }
  dialog.signal_response().connect([this](int response) { answer(response); });
  dialog.show_all();
  open_ = std::move(open);
}

void ScriptDialogs::dismissAll() {
  blocked_ = Blocked::Yes;
  if (!open_) return;
  answerDismissed(open_->request.get());
  finish();
}

void ScriptDialogs::answer(int response) {
  if (!open_) return;
  WebKitScriptDialog* request = open_->request.get();
  const bool accepted = response == Gtk::RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(request)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(request, accepted ? TRUE : FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      if (accepted) webkit_script_dialog_prompt_set_text(request, open_->entry->get_text().c_str());
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      break;
  }
  if (open_->stopMore && open_->stopMore->get_active()) blocked_ = Blocked::Yes;
  finish();
}

void ScriptDialogs::finish() {
  open_->dialog->hide();
  // The page hears its answer now; the dialog itself goes on the next turn.
  open_->request.reset();
  answered_ = std::move(open_);
  dropAnswered_ = SourceGuard(callLater(std::chrono::milliseconds(0), [this] {
    dropAnswered_.forget();
    answered_.reset();
  }));
}

}  // namespace tallowmere
