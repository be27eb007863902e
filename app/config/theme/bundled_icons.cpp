#include "app/config/theme/bundled_icons.h"

#include <gtk/gtk.h>

#include <mutex>

#include "app/config/theme/bundled_fonts.h"

namespace quorvane {

namespace {

constexpr const char* kSpinnerIcon = "quorvane-spinner-symbolic";


bool installNow() {
    const std::string dir = BundledIcons::iconDirectory();
    if (dir.empty()) return false;
    const std::string ring = dir + "/" + kSpinnerIcon + ".symbolic.png";
    if (!g_file_test(ring.c_str(), G_FILE_TEST_IS_REGULAR)) return false;
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen) return false;
    // Files directly in a search folder are found by name whatever the
    // current icon theme is, and only when that theme has no such name.
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_for_screen(screen), dir.c_str());
    // The ring straight from its file, recoloured as a theme's symbolic icon
    // is: looked up by name, the first spinner loaded the icon theme (its
    // folders, caches and code, some 1.5 MB) for a file that is the bundle's.
    gchar* uri = g_filename_to_uri(ring.c_str(), nullptr, nullptr);
    if (!uri) return false;
    const std::string css = std::string("spinner { -gtk-icon-source: -gtk-recolor(url(\"") + uri + "\")); }";
    g_free(uri);
    GtkCssProvider* provider = gtk_css_provider_new();
    const bool loaded = gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    // The application's own style sheets only colour and size spinners, so
    // sharing their priority takes nothing from them.
    if (loaded)
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    return loaded;
}

}  // namespace

std::string BundledIcons::iconDirectory() {
    const std::string assets = BundledFonts::assetsDirectory();
    return assets.empty() ? std::string() : assets + "/icons";
}

bool BundledIcons::install() {
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] { installed = installNow(); });
    return installed;
}

}  // namespace quorvane
