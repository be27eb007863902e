#include "platform/ui/ui_styles.h"

#include <gtk/gtk.h>

namespace platform {

static_assert(kThemeStylePriority == GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
static_assert(kFeatureStylePriority < GTK_STYLE_PROVIDER_PRIORITY_USER);

namespace {

bool addScreenStyles(const char* text, guint priority) {
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen) return false;
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, text, -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css), priority);
    g_object_unref(css);
    return true;
}

}  // namespace

bool addFallbackStyles(const char* text) { return addScreenStyles(text, GTK_STYLE_PROVIDER_PRIORITY_FALLBACK + 1); }

bool addStylesAboveTheme(const char* text) { return addScreenStyles(text, kFeatureStylePriority); }

void ensureUiStyles() {
    static bool done = false;
    if (done) return;
    done = addFallbackStyles(".quorvane-scrim { background-color: rgba(0,0,0,0.32); }\n"
                                    ".quorvane-scrim.clear { background-color: transparent; }\n"
                                    ".quorvane-dialog, .quorvane-sheet, .quorvane-menu {"
                                    "  background-color: @theme_base_color; border-radius: 12px;"
                                    "  border: 1px solid alpha(@theme_fg_color, 0.12); }\n"
                                    ".quorvane-sheet { border-bottom-left-radius: 0; border-bottom-right-radius: 0; }\n"
                                    ".quorvane-menu { padding: 4px; border-radius: 8px; }\n"
                                    ".quorvane-dialog .title, .quorvane-sheet .title { font-weight: bold; font-size: 120%; }\n"
                                    ".quorvane-snackbar { background-color: #323232; color: #f2f2f2; border-radius: 6px;"
                                    "  padding: 6px 8px 6px 16px; }\n"
                                    ".quorvane-snackbar label { color: #f2f2f2; }\n"
                                    ".quorvane-banner { background-color: @theme_base_color; padding: 8px 16px;"
                                    "  border-bottom: 1px solid alpha(@theme_fg_color, 0.12); }\n");
}

}  // namespace platform
