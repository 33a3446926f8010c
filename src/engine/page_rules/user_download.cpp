/*
 * Takes one download from the engine's question of where to save it to its end. The
 * decide-destination signal opens a save dialog, the dialog's response sets the destination or
 * cancels, and the finished signal hands the owner the saved path or nothing. Control goes back to
 * the main loop between these steps, so state_ records how far the download has come and
 * destination_ what there is to report.
 */
#include "engine/page_rules/user_download.hpp"

#include <utility>

#include "core/log_text.hpp"
#include "engine/page_rules/download_file_name.hpp"
#include "glib/g_text.hpp"

namespace tallowmere {

namespace {

// The user's Downloads folder, or home where the desktop names none that exists.
std::string proposedFolder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads != nullptr && g_file_test(downloads, G_FILE_TEST_IS_DIR)) return downloads;
  return g_get_home_dir();
}

std::string addressOf(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "a download";
}

}  // namespace

void refuseDownload(WebKitDownload* download, const char* why) {
  g_printerr("Not saved: %s, since %s\n", untrustedText(addressOf(download)).c_str(), why);
  webkit_download_cancel(download);
}

UserDownload::UserDownload(WebKitDownload* download, GtkWindow* parent, Finished onFinished)
    : download_(GObjectRef<WebKitDownload>::share(download)),
      parent_(parent),
      onFinished_(std::move(onFinished)) {
  const struct {
    const char* signal;
    GCallback handler;
  } handled[] = {
      {"decide-destination", G_CALLBACK(onDecideDestination)},
      {"failed", G_CALLBACK(onDownloadFailed)},
      {"finished", G_CALLBACK(onDownloadFinished)},
  };
  for (const auto& entry : handled) {
    connections_.emplace_back(download, entry.signal, entry.handler, this);
  }
}

UserDownload::~UserDownload() {
  // Disconnected first: the cancel below may make the engine emit failed or finished, which must
  // not reach an object being destroyed.
  connections_.clear();
  if (state_ != State::Finished) webkit_download_cancel(download_.get());
  closeDialog();
}

void UserDownload::askWhere(const char* suggestedName) {
  state_ = State::AskingWhere;
  dialog_ = GObjectRef<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
      "Save File", parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel"));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog_.get());
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // Not modal: a modal dialog's grab would hold back the close of every window of the
  // program; the dialog goes when its window does.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_.get()), FALSE);
  gtk_file_chooser_set_current_folder(chooser, proposedFolder().c_str());
  gtk_file_chooser_set_current_name(chooser,
                                    downloadFileName(suggestedName ? suggestedName : "").c_str());
  dialogResponse_ = SignalConnection(dialog_.get(), "response", G_CALLBACK(onDialogResponse), this);
  // Answered on the response signal: no nested loop while the user decides.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_.get()));
}

void UserDownload::answered(gint response) {
  if (state_ != State::AskingWhere) return;
  // Read before closeDialog destroys the chooser. Null stands for a response other than accept, as
  // well as for an accept without a file name.
  const GText path(response == GTK_RESPONSE_ACCEPT
                       ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog_.get()))
                       : nullptr);
  closeDialog();
  if (path == nullptr) {
    // Cancelled: nothing is written anywhere.
    state_ = State::Saving;
    // Saving is set before this call, not after, so that a finished signal coming out of it would
    // not have its state overwritten. destination_ is still empty, so the owner hears that nothing
    // was saved.
    webkit_download_cancel(download_.get());
    return;
  }
  state_ = State::Saving;
  // The dialog has asked before replacing a file.
  webkit_download_set_allow_overwrite(download_.get(), TRUE);
  webkit_download_set_destination(download_.get(), path.get());
  destination_ = path.get();
}

void UserDownload::closeDialog() {
  // Makes a repeated call harmless: after answered has closed the dialog, finished and the
  // destructor call this again.
  if (!dialog_) return;
  // Disconnected before the destroy, so that taking the dialog down cannot come back as an answer.
  dialogResponse_.disconnect();
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog_.get()));
  dialog_.reset();
}

gboolean UserDownload::onDecideDestination(WebKitDownload*, gchar* suggestedName, gpointer self) {
  static_cast<UserDownload*>(self)->askWhere(suggestedName);
  // TRUE tells the engine the signal is handled, though no destination is set yet; that follows
  // from answered.
  return TRUE;
}

void UserDownload::onDownloadFailed(WebKitDownload*, GError* error, gpointer self) {
  // The engine emits finished after failed too, so clearing the path here makes onDownloadFinished
  // report nothing saved.
  static_cast<UserDownload*>(self)->destination_.reset();
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    return;
  }
  g_printerr("Not saved: %s failed: %s\n",
             untrustedText(addressOf(static_cast<UserDownload*>(self)->download_.get())).c_str(),
             untrustedText(error ? error->message : "unknown error").c_str());
}

void UserDownload::onDownloadFinished(WebKitDownload*, gpointer self) {
  auto* download = static_cast<UserDownload*>(self);
  download->closeDialog();
  download->state_ = State::Finished;
  // Called last, with the state already Finished, so that finished() is true for the owner and
  // dropping the object later does not cancel.
  download->onFinished_(download->destination_);
}

void UserDownload::onDialogResponse(GtkNativeDialog*, gint response, gpointer self) {
  static_cast<UserDownload*>(self)->answered(response);
}

}  // namespace tallowmere
