/*
 * Builds the bar's three icon buttons and title, with a separator and a progress line beneath, and
 * keeps them in step with the page. The constructor makes and packs the widgets, then applies an
 * empty state through show(). Later changes come in through show() and showProgress(), which store
 * loading_ and progress_ and ask for a redraw; drawProgress() reads both when GTK paints. Clicks
 * go the other way: onClicked() turns the pressed button into a BarCommand for the handler given
 * at construction.
 */
#include "titlebar/title_bar_view.hpp"

#include <algorithm>

#include "titlebar/title_bar_error.hpp"

namespace tallowmere {
namespace {

constexpr int kIconPixels = 16;
constexpr int kSpacing = 2;
constexpr int kProgressPixels = 2;

}  // namespace

TitleBarView::TitleBarView(int height, CommandHandler onCommand)
    : onCommand_(std::move(onCommand)) {
  gtk_widget_set_size_request(root_.get(), -1, height);
  GtkWidget* row = row_.get();
  gtk_box_set_spacing(GTK_BOX(row), kSpacing);
  gtk_widget_set_margin_start(row, 4);
  gtk_widget_set_margin_end(row, 8);

  // The tooltips name the window's shortcuts; the accessible names stay the plain action.
  setUp(back_, "go-previous-symbolic", "Back", "Back (Alt+Left)");
  setUp(forward_, "go-next-symbolic", "Forward", "Forward (Alt+Right)");
  setUp(reloadOrStop_, "view-refresh-symbolic", "Reload", "Reload (F5)");

  GtkWidget* title = title_.get();
  // Ellipsizing lets the label shrink below its text's width; without it a long title would set
  // the bar's minimum width.
  gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
  gtk_label_set_single_line_mode(GTK_LABEL(title), TRUE);
  gtk_label_set_xalign(GTK_LABEL(title), 0.0F);
  gtk_widget_set_margin_start(title, 6);
  gtk_style_context_add_class(gtk_widget_get_style_context(title), "dim-label");

  for (IconButton* button : {&back_, &forward_, &reloadOrStop_}) {
    gtk_box_pack_start(GTK_BOX(row), button->button.get(), FALSE, FALSE, 0);
  }
  gtk_box_pack_start(GTK_BOX(row), title, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(root_.get()), row, TRUE, TRUE, 0);
  gtk_widget_set_size_request(progressLine_.get(), -1, kProgressPixels);
  progressDraw_ =
      SignalConnection(progressLine_.get(), "draw",
                       G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer self) -> gboolean {
                         return static_cast<TitleBarView*>(self)->drawProgress(cr);
                       }),
                       this);
  // Packing from the end fills the box bottom up, so the progress line, packed first, lies at the
  // very edge and the separator just above it.
  gtk_box_pack_end(GTK_BOX(root_.get()), progressLine_.get(), FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(root_.get()), separator_.get(), FALSE, FALSE, 0);
  // Must come before show(), which hides the empty title; showing all afterwards would bring the
  // label back.
  gtk_widget_show_all(root_.get());

  show(TitleBarState{});
}

void TitleBarView::setUp(IconButton& button, const char* iconName, const char* name,
                         const char* tooltip) {
  button.button = own(gtk_button_new());
  button.icon = gtk_image_new();
  GtkButton* widget = GTK_BUTTON(button.button.get());
  gtk_button_set_relief(widget, GTK_RELIEF_NONE);
  gtk_widget_set_valign(GTK_WIDGET(widget), GTK_ALIGN_CENTER);
  gtk_widget_set_can_focus(GTK_WIDGET(widget), FALSE);
  gtk_image_set_pixel_size(GTK_IMAGE(button.icon), kIconPixels);
  // The button holds the image as its child from here on, so the plain icon pointer is good only
  // as long as the button keeps it.
  gtk_button_set_image(widget, button.icon);
  gtk_button_set_always_show_image(widget, TRUE);
  button.clicked =
      SignalConnection(widget, "clicked", G_CALLBACK(+[](GtkWidget* clicked, gpointer self) {
                         runGuarded([&] { static_cast<TitleBarView*>(self)->onClicked(clicked); });
                       }),
                       this);
  setLook(button, iconName, name, tooltip);
}

void TitleBarView::onClicked(GtkWidget* button) {
  if (button == back_.button.get()) {
    onCommand_(BarCommand::Back);
  } else if (button == forward_.button.get()) {
    onCommand_(BarCommand::Forward);
  } else {
    // Only the third button is left here. loading_ is what show() last stored, so the command
    // agrees with the icon on display.
    onCommand_(loading_ ? BarCommand::Stop : BarCommand::Reload);
  }
}

void TitleBarView::setLook(IconButton& button, const char* iconName, const char* name,
                           const char* tooltip) {
  gtk_image_set_from_icon_name(GTK_IMAGE(button.icon), iconName, GTK_ICON_SIZE_MENU);
  // A pixel size takes precedence over the GTK_ICON_SIZE_MENU given above.
  gtk_image_set_pixel_size(GTK_IMAGE(button.icon), kIconPixels);
  gtk_widget_set_tooltip_text(button.button.get(), tooltip);
  atk_object_set_name(gtk_widget_get_accessible(button.button.get()), name);
}

void TitleBarView::show(const TitleBarState& state) {
  gtk_widget_set_sensitive(back_.button.get(), state.canGoBack);
  gtk_widget_set_sensitive(forward_.button.get(), state.canGoForward);
  loading_ = state.loading;
  if (loading_) {
    setLook(reloadOrStop_, "process-stop-symbolic", "Stop", "Stop (Escape)");
  } else {
    setLook(reloadOrStop_, "view-refresh-symbolic", "Reload", "Reload (F5)");
  }
  gtk_label_set_text(GTK_LABEL(title_.get()), state.title.c_str());
  gtk_widget_set_tooltip_text(title_.get(), state.title.c_str());
  // Without a title the bar needs no font: its first drawing, before the page has a title,
  // then does not wait for the fonts to be set up.
  gtk_widget_set_visible(title_.get(), !state.title.empty());
  gtk_widget_queue_draw(progressLine_.get());
}

void TitleBarView::showProgress(std::uint32_t perMille) {
  // Values past the full mark are cut to it, so the drawn line cannot grow wider than its widget.
  progress_ = std::min(perMille, kFullProgress);
  gtk_widget_queue_draw(progressLine_.get());
}

// Returning true on both paths ends the draw signal here, so the drawing area's own handler does
// not run.
bool TitleBarView::drawProgress(cairo_t* cr) {
  // A finished load leaves no line, whatever progress came last.
  if (!loading_ || progress_ == 0) return true;
  GdkRGBA colour{0.208, 0.518, 0.894, 1.0};  // #3584e4, should the theme name no colour
  GtkWidget* line = progressLine_.get();
  GdkRGBA themed{};
  if (gtk_style_context_lookup_color(gtk_widget_get_style_context(line), "theme_selected_bg_color",
                                     &themed)) {
    colour = themed;
  }
  const double width =
      gtk_widget_get_allocated_width(line) * progress_ / static_cast<double>(kFullProgress);
  cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, 1.0);
  cairo_rectangle(cr, 0, 0, width, gtk_widget_get_allocated_height(line));
  cairo_fill(cr);
  return true;
}

}  // namespace tallowmere
