#include "platform/webkit/page_print.hpp"

#include <chrono>

#include "platform/gtk/gobject_ref.hpp"

namespace tallowmere {

void PagePrint::openDialog() {
  if (pending_.active()) return;
  pending_ = SourceGuard(callLater(std::chrono::milliseconds(0), [this] {
    pending_.forget();
    // Held here: the window, and this with it, may go while the dialog is open.
    const auto view = GObjectRef<WebKitWebView>::share(view_);
    const auto operation =
        GObjectRef<WebKitPrintOperation>::adopt(webkit_print_operation_new(view.get()));
    webkit_print_operation_run_dialog(operation.get(), window_.gobj());
  }));
}

}  // namespace tallowmere
