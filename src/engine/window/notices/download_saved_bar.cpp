#include "engine/window/notices/download_saved_bar.hpp"

#include <atkmm/object.h>
#include <gio/gio.h>

#include <algorithm>
#include <utility>

#include "core/log_text.hpp"
#include "engine/window/notices/notice_focus.hpp"
#include "glib/g_text.hpp"
#include "glib/gobject_ref.hpp"

namespace tallowmere {

namespace {

enum Response { kOpenFolder = 1 };

// How long the file manager may take to answer before the folder is opened another way.
constexpr int kFileManagerTimeoutMs = 10000;

// GTK's own close button of the bar, which has no name for assistive technologies by itself.
void nameCloseButton(GtkWidget* widget, gpointer) {
  if (GTK_IS_BUTTON(widget) &&
      gtk_style_context_has_class(gtk_widget_get_style_context(widget), "close")) {
    // Given when asked for: a tooltip's text set on a shown widget makes GTK look for the
    // pointer at once, which a display without one reports as a critical error.
    gtk_widget_set_has_tooltip(widget, TRUE);
    g_signal_connect(widget, "query-tooltip",
                     G_CALLBACK(+[](GtkWidget*, gint, gint, gboolean, GtkTooltip* tooltip,
                                    gpointer) -> gboolean {
                       gtk_tooltip_set_text(tooltip, "Close");
                       return TRUE;
                     }),
                     nullptr);
    atk_object_set_name(gtk_widget_get_accessible(widget), "Close");
    return;
  }
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), nameCloseButton, nullptr);
}

using Token = std::weak_ptr<DownloadSavedBar*>;

// What an answer on its way carries: the notice, if it is still there, and its request.
struct Pending {
  Token notice;
  unsigned request;
  std::string fileUri;
};

}  // namespace

DownloadSavedBar::DownloadSavedBar(Gtk::Window& window, std::function<void()> focusPage)
    : window_(window), focusPage_(std::move(focusPage)) {
  text_.set_halign(Gtk::ALIGN_START);
  text_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  text_.show();
  dynamic_cast<Gtk::Container&>(*bar_.get_content_area()).add(text_);
  bar_.set_message_type(Gtk::MESSAGE_INFO);
  // A click on them leaves the keys with the page.
  bar_.add_button("Open Folder", kOpenFolder)->set_focus_on_click(false);
  bar_.set_show_close_button(true);
  nameCloseButton(GTK_WIDGET(bar_.gobj()), nullptr);
  bar_.signal_response().connect([this](int response) { onResponse(response); });
  bar_.show();
  // Over the bar and its buttons alike; the bar draws itself.
  area_.set_visible_window(false);
  area_.add(bar_);
  area_.signal_enter_notify_event().connect([this](GdkEventCrossing*) {
    lifetime_.pointer(true, PassingNotice::Clock::now());
    update();
    return false;
  });
  area_.signal_leave_notify_event().connect([this](GdkEventCrossing* crossing) {
    // Onto one of its own buttons is still over it.
    if (crossing->detail == GDK_NOTIFY_INFERIOR) return false;
    lifetime_.pointer(false, PassingNotice::Clock::now());
    update();
    return false;
  });
  focusWatch_ = ScopedConnection(window_.signal_set_focus().connect([this](Gtk::Widget* focus) {
    lifetime_.focus(focus != nullptr && (focus == &area_ || focus->is_ancestor(area_)),
                    PassingNotice::Clock::now());
    update();
  }));
  area_.set_no_show_all(true);
}

DownloadSavedBar::~DownloadSavedBar() = default;

void DownloadSavedBar::saved(const std::string& path) {
  // The name comes from the page or the user: shown as plain text, never as markup.
  const GText name(g_filename_display_basename(path.c_str()));
  name_ = name.get();
  path_ = path;
  // Whatever an earlier Open Folder still has to say is about another file.
  ++request_;
  text_.set_use_markup(false);
  text_.set_text("Saved " + name_);
  area_.show();
  lifetime_.shown(PassingNotice::Clock::now());
  update();
}

void DownloadSavedBar::dismiss() {
  ++request_;
  lifetime_.hidden();
  leave_.reset();
  hideNotice(area_, focusPage_);
}

void DownloadSavedBar::update() {
  const auto leaves = lifetime_.leavesAt();
  if (!leaves) {
    leave_.reset();
    return;
  }
  const auto wait =
      std::chrono::ceil<std::chrono::milliseconds>(*leaves - PassingNotice::Clock::now());
  leave_ = SourceGuard(callLater(std::max(wait, std::chrono::milliseconds(0)), [this] {
    leave_.forget();
    dismiss();
  }));
}

void DownloadSavedBar::onResponse(int response) {
  if (response == kOpenFolder) {
    openFolder();
    return;
  }
  // Its close button.
  dismiss();
}

void DownloadSavedBar::openFolder() {
  const unsigned request = ++request_;
  GErrorOwner error;
  const GText fileUri(g_filename_to_uri(path_.c_str(), nullptr, &error.error));
  if (fileUri == nullptr) {
    folderNotOpened(error.error ? error.error->message : "no address for it");
    return;
  }
  // The desktop's file manager shows the folder with the file selected, where it offers to.
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GErrorOwner busError;
        const GObjectRef<GDBusConnection> bus =
            GObjectRef<GDBusConnection>::adopt(g_bus_get_finish(result, &busError.error));
        if (!bus) {
          if (const auto alive = pending->notice.lock()) {
            (*alive)->shownInFileManager(pending->request, busError.error);
          }
          return;
        }
        GVariantBuilder uris;
        g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
        g_variant_builder_add(&uris, "s", pending->fileUri.c_str());
        g_dbus_connection_call(
            bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
            G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
              GErrorOwner callError;
              GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result,
                                                              &callError.error);
              if (reply != nullptr) g_variant_unref(reply);
              if (const auto alive = pending->notice.lock()) {
                (*alive)->shownInFileManager(pending->request, callError.error);
              }
            },
            pending.release());
      },
      std::make_unique<Pending>(Pending{self_, request, fileUri.get()}).release());
}

void DownloadSavedBar::shownInFileManager(unsigned request, const GError* error) {
  if (request != request_ || error == nullptr) return;
  openFolderByAddress(request, error->message);
}

void DownloadSavedBar::openFolderByAddress(unsigned request, std::string fileManagerError) {
  const GText folder(g_path_get_dirname(path_.c_str()));
  const GText folderUri(g_filename_to_uri(folder.get(), nullptr, nullptr));
  if (folderUri == nullptr) {
    folderNotOpened(std::move(fileManagerError));
    return;
  }
  struct Launch {
    Token notice;
    unsigned request;
    std::string fileManagerError;
  };
  const GObjectRef<GdkAppLaunchContext> context = GObjectRef<GdkAppLaunchContext>::adopt(
      gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(window_.gobj()))));
  g_app_info_launch_default_for_uri_async(
      folderUri.get(), G_APP_LAUNCH_CONTEXT(context.get()), nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
        GErrorOwner launchError;
        const bool launched =
            g_app_info_launch_default_for_uri_finish(result, &launchError.error) != FALSE;
        const auto alive = launch->notice.lock();
        if (launched || !alive || launch->request != (*alive)->request_) return;
        (*alive)->folderNotOpened(
            "the file manager: " + launch->fileManagerError +
            "; the folder's default application: " + launchError.error->message);
      },
      std::make_unique<Launch>(Launch{self_, request, std::move(fileManagerError)}).release());
}

void DownloadSavedBar::folderNotOpened(const std::string& why) {
  const GText folder(g_path_get_dirname(path_.c_str()));
  const GText shown(g_filename_display_name(folder.get()));
  // The folder's name and the file's may be the page's: made safe for standard error.
  g_printerr("Could not open the folder %s: %s\n", untrustedText(shown.get()).c_str(),
             untrustedText(why).c_str());
  text_.set_text("Saved " + name_ + ". Its folder could not be opened.");
  // Time to read what it says now.
  lifetime_.shown(PassingNotice::Clock::now());
  update();
}

}  // namespace tallowmere
