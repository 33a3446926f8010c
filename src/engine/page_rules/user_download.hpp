#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "glib/gobject_ref.hpp"
#include "glib/signal_connection.hpp"

namespace tallowmere {

// A download the user's click started: the desktop's save dialog asks where it goes, and it is
// written there only, or nowhere when the user cancels. Dropping it cancels the download and
// closes its dialog.
class UserDownload {
 public:
  // onFinished runs once, from the engine's signal, when the download has ended either way,
  // with the path the file was saved at, or nothing when it was cancelled or failed; the owner
  // drops it on a later turn.
  using Finished = std::function<void(const std::optional<std::string>& savedAt)>;
  UserDownload(WebKitDownload* download, GtkWindow* parent, Finished onFinished);
  UserDownload(const UserDownload&) = delete;
  UserDownload& operator=(const UserDownload&) = delete;
  ~UserDownload();

  bool finished() const { return state_ == State::Finished; }

 private:
  enum class State { WaitingForName, AskingWhere, Saving, Finished };

  void askWhere(const char* suggestedName);
  void answered(gint response);
  void closeDialog();

  static gboolean onDecideDestination(WebKitDownload*, gchar* suggestedName, gpointer self);
  static void onDownloadFailed(WebKitDownload*, GError* error, gpointer self);
  static void onDownloadFinished(WebKitDownload*, gpointer self);
  static void onDialogResponse(GtkNativeDialog*, gint response, gpointer self);

  GObjectRef<WebKitDownload> download_;
  GtkWindow* parent_;
  Finished onFinished_;
  State state_ = State::WaitingForName;
  // Where the user chose to save it, until the download fails.
  std::optional<std::string> destination_;
  GObjectRef<GtkFileChooserNative> dialog_;
  SignalConnection dialogResponse_;
  std::vector<SignalConnection> connections_;
};

// Cancels a download before anything is written, and says why on standard error.
void refuseDownload(WebKitDownload* download, const char* why);

}  // namespace tallowmere
