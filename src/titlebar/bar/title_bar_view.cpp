#include "titlebar/bar/title_bar_view.hpp"

#include <algorithm>
#include <string>

#include "titlebar/bar/offscreen_bar.hpp"
#include "titlebar/protocol/title_bar_error.hpp"

namespace tallowmere {
namespace {

constexpr int kIconPixels = 16;
constexpr int kSpacing = 2;
constexpr int kProgressPixels = 2;
// The host keeps its whole width up to this, however narrow the window: the title gives way
// first. A longer one is cut at its start, keeping the domain's end.
constexpr int kWholeHostPixels = 180;

// Secondary beside the host, yet 4.5:1 or more on the bar in the light and the dark theme
// (the theme's dim labels are not).
constexpr char kTitleStyle[] = "label { opacity: 0.75; }";
// The bar's lower edge, drawn as a header bar's: the theme's border colour, which the dark theme
// too sets apart from the bar's background (a plain separator there is barely darker).
constexpr char kEdgeStyle[] = "separator { background-color: @borders; min-height: 1px; }";

struct SecurityLook {
  SiteSecurity security;
  const char* iconName;
  const char* name;
};
constexpr SecurityLook kSecurityLooks[] = {
    {SiteSecurity::Secure, "channel-secure-symbolic", "Secure connection"},
    {SiteSecurity::NotSecure, "channel-insecure-symbolic", "Not secure"},
    {SiteSecurity::Untrusted, "dialog-warning-symbolic", "Certificate not trusted"},
};

void setSingleLine(GtkWidget* label) {
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
}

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

  GtkWidget* security = security_.get();
  gtk_widget_set_margin_start(security, 6);
  GtkWidget* host = host_.get();
  setSingleLine(host);
  // The host is what tells one site from another: never cut before the title is.
  gtk_label_set_ellipsize(GTK_LABEL(host), PANGO_ELLIPSIZE_START);
  gtk_widget_set_margin_start(host, 4);
  PangoAttrList* bold = pango_attr_list_new();
  pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  gtk_label_set_attributes(GTK_LABEL(host), bold);
  pango_attr_list_unref(bold);
  // A line between them: the page's title, whatever it says, is not the site's name.
  GtkWidget* titleSeparator = titleSeparator_.get();
  gtk_widget_set_margin_start(titleSeparator, 8);
  gtk_widget_set_margin_top(titleSeparator, 10);
  gtk_widget_set_margin_bottom(titleSeparator, 10);
  GtkWidget* title = title_.get();
  setSingleLine(title);
  gtk_widget_set_margin_start(title, 6);
  const auto style = GObjectRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(style.get(), kTitleStyle, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(title),
                                 GTK_STYLE_PROVIDER(style.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  for (IconButton* button : {&back_, &forward_, &reloadOrStop_}) {
    gtk_box_pack_start(GTK_BOX(row), button->button.get(), FALSE, FALSE, 0);
  }
  gtk_box_pack_start(GTK_BOX(row), security, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), host, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), titleSeparator, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), title, TRUE, TRUE, 0);
  // The window's controls end the bar; the zoom level stands just before them.
  gtk_box_pack_end(GTK_BOX(row), windowControls_.widget(), FALSE, FALSE, 0);
  GtkWidget* zoom = zoom_.get();
  gtk_button_set_relief(GTK_BUTTON(zoom), GTK_RELIEF_NONE);
  gtk_widget_set_valign(zoom, GTK_ALIGN_CENTER);
  gtk_widget_set_focus_on_click(zoom, FALSE);
  setBarTooltip(zoom, "Reset zoom to 100 % (Ctrl+0)");
  zoomClicked_ = SignalConnection(
      zoom, "clicked", G_CALLBACK(+[](GtkWidget*, gpointer self) {
        runGuarded([&] { static_cast<TitleBarView*>(self)->onCommand_(BarCommand::ZoomReset); });
      }),
      this);
  gtk_box_pack_end(GTK_BOX(row), zoom, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(root_.get()), row, TRUE, TRUE, 0);
  gtk_widget_set_size_request(progressLine_.get(), -1, kProgressPixels);
  progressDraw_ =
      SignalConnection(progressLine_.get(), "draw",
                       G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer self) -> gboolean {
                         return static_cast<TitleBarView*>(self)->drawProgress(cr);
                       }),
                       this);
  // The edge is the bar's last row, right on the page; the load's progress runs just above it.
  const auto edgeStyle = GObjectRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(edgeStyle.get(), kEdgeStyle, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(separator_.get()),
                                 GTK_STYLE_PROVIDER(edgeStyle.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_box_pack_end(GTK_BOX(root_.get()), separator_.get(), FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(root_.get()), progressLine_.get(), FALSE, FALSE, 0);
  gtk_widget_show_all(root_.get());

  show(TitleBarState{});
  showSite(SiteIdentity{});
  showZoom(kUnzoomedPercent);
}

void TitleBarView::setUp(IconButton& button, const char* iconName, const char* name,
                         const char* tooltip) {
  button.button = own(gtk_button_new());
  button.icon = gtk_image_new();
  GtkButton* widget = GTK_BUTTON(button.button.get());
  gtk_button_set_relief(widget, GTK_RELIEF_NONE);
  gtk_widget_set_valign(GTK_WIDGET(widget), GTK_ALIGN_CENTER);
  // Reached from the keyboard (F6, Tab), while a click leaves the focus where it was.
  gtk_widget_set_focus_on_click(GTK_WIDGET(widget), FALSE);
  gtk_image_set_pixel_size(GTK_IMAGE(button.icon), kIconPixels);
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
    onCommand_(loading_ ? BarCommand::Stop : BarCommand::Reload);
  }
}

void TitleBarView::setLook(IconButton& button, const char* iconName, const char* name,
                           const char* tooltip) {
  gtk_image_set_from_icon_name(GTK_IMAGE(button.icon), iconName, GTK_ICON_SIZE_MENU);
  gtk_image_set_pixel_size(GTK_IMAGE(button.icon), kIconPixels);
  setBarTooltip(button.button.get(), tooltip);
  atk_object_set_name(gtk_widget_get_accessible(button.button.get()), name);
}

void TitleBarView::show(const TitleBarState& state) {
  GtkWidget* back = back_.button.get();
  GtkWidget* forward = forward_.button.get();
  // A disabled button loses the focus: the keyboard's user, who may just have pressed it,
  // stays in the bar on the next button that works.
  GtkWidget* refocus = nullptr;
  if ((gtk_widget_has_focus(back) && !state.canGoBack) ||
      (gtk_widget_has_focus(forward) && !state.canGoForward)) {
    const bool toForward = gtk_widget_has_focus(back) && state.canGoForward;
    refocus = toForward ? forward : reloadOrStop_.button.get();
  }
  gtk_widget_set_sensitive(back, state.canGoBack);
  gtk_widget_set_sensitive(forward, state.canGoForward);
  if (refocus != nullptr) gtk_widget_grab_focus(refocus);
  loading_ = state.loading;
  if (loading_) {
    setLook(reloadOrStop_, "process-stop-symbolic", "Stop", "Stop (Escape)");
  } else {
    setLook(reloadOrStop_, "view-refresh-symbolic", "Reload", "Reload (F5)");
  }
  gtk_label_set_text(GTK_LABEL(title_.get()), state.title.c_str());
  setBarTooltip(title_.get(), state.title);
  // Without a title the bar needs no font: its first drawing, before the page has a title,
  // then does not wait for the fonts to be set up.
  gtk_widget_set_visible(title_.get(), !state.title.empty());
  showTitleSeparator();
  gtk_widget_queue_draw(progressLine_.get());
}

void TitleBarView::showSite(const SiteIdentity& site) {
  GtkWidget* security = security_.get();
  const SecurityLook* look = nullptr;
  for (const auto& entry : kSecurityLooks) {
    if (entry.security == site.security) look = &entry;
  }
  if (look != nullptr) {
    gtk_image_set_from_icon_name(GTK_IMAGE(security), look->iconName, GTK_ICON_SIZE_MENU);
    gtk_image_set_pixel_size(GTK_IMAGE(security), kIconPixels);
    atk_object_set_name(gtk_widget_get_accessible(security), look->name);
    setBarTooltip(security, std::string(look->name) + "\n" + site.address);
  }
  if (look == nullptr) atk_object_set_name(gtk_widget_get_accessible(security), "");
  gtk_widget_set_visible(security, look != nullptr);
  GtkWidget* host = host_.get();
  gtk_label_set_text(GTK_LABEL(host), site.host.c_str());
  setBarTooltip(host, site.address);
  gtk_widget_set_visible(host, !site.host.empty());
  // As wide as the whole host needs, up to a bound: in a narrow window the title is cut first.
  gtk_widget_set_size_request(host, -1, -1);
  int natural = 0;
  gtk_widget_get_preferred_width(host, nullptr, &natural);
  natural -= gtk_widget_get_margin_start(host) + gtk_widget_get_margin_end(host);
  gtk_widget_set_size_request(host, std::clamp(natural, 0, kWholeHostPixels), -1);
  showTitleSeparator();
}

void TitleBarView::showZoom(std::uint32_t percent) {
  GtkWidget* zoom = zoom_.get();
  const std::string level = std::to_string(percent) + " %";
  gtk_button_set_label(GTK_BUTTON(zoom), level.c_str());
  atk_object_set_name(gtk_widget_get_accessible(zoom), ("Zoom " + level).c_str());
  gtk_widget_set_visible(zoom, percent != kUnzoomedPercent);
}

void TitleBarView::showTitleSeparator() {
  gtk_widget_set_visible(titleSeparator_.get(), gtk_widget_get_visible(host_.get()) &&
                                                    gtk_widget_get_visible(title_.get()));
}

void TitleBarView::showProgress(std::uint32_t perMille) {
  progress_ = std::min(perMille, kFullProgress);
  gtk_widget_queue_draw(progressLine_.get());
}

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
