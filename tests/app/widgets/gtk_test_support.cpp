#include "tests/app/widgets/gtk_test_support.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/widget.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>

#include "app/config/theme/app_theme.h"
#include "app/config/theme/theme_style.h"

namespace quorvane::uitest {

void ensureGtk() {
    static bool ready = false;
    if (ready) return;
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "UI tests need a display (run under xvfb-run)";
    static Gtk::Main* kit = new Gtk::Main();  // sets gtkmm up; lives for the process
    (void)kit;
    (void)AppTheme::light();  // registers the bundled fonts
    ThemeStyle::instance().setFrameDriven(false);
    ThemeStyle::instance().apply(Brightness::light, false);
    ready = true;
}

void pumpGtk() {
    for (int i = 0; i < 1000 && gtk_events_pending(); ++i) gtk_main_iteration_do(false);
}

std::string screenshotDir() {
    const char* env = std::getenv("QUORVANE_SCREENSHOT_DIR");
    std::string dir = env && *env ? env : std::string(QUORVANE_TEST_BINARY_DIR) + "/screenshots";
    g_mkdir_with_parents(dir.c_str(), 0755);
    return dir;
}

std::pair<int, int> renderToPng(Gtk::Widget& widget, const std::string& path, int width, int height) {
    auto* window = new Gtk::OffscreenWindow();
    window->add(widget);
    window->show_all();
    pumpGtk();
    int minH = 0, natH = 0;
    widget.get_preferred_height_for_width(width, minH, natH);
    const int h = height > 0 ? height : std::max(natH, 1);
    window->set_size_request(width, h);
    // Lay out now rather than waiting for the frame clock.
    int minW = 0, natW = 0;
    window->get_preferred_width(minW, natW);
    GtkAllocation alloc{0, 0, std::max(width, minW), h};
    gtk_widget_size_allocate(GTK_WIDGET(window->gobj()), &alloc);
    pumpGtk();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, h);
    {
        auto cr = Cairo::Context::create(surface);
        // The page background of the theme, as the main window paints it.
        gtk_render_background(gtk_widget_get_style_context(GTK_WIDGET(window->gobj())), cr->cobj(), 0, 0, width, h);
        gtk_widget_draw(GTK_WIDGET(window->gobj()), cr->cobj());
    }
    surface->write_to_png(path);
    window->remove();
    delete window;
    return {width, h};
}

Accessible accessibleOf(Gtk::Widget& widget) {
    Accessible a;
    AtkObject* obj = gtk_widget_get_accessible(widget.gobj());
    if (!obj) return a;
    a.role = atk_object_get_role(obj);
    const char* name = atk_object_get_name(obj);
    a.name = name ? name : "";
    AtkStateSet* states = atk_object_ref_state_set(obj);
    a.enabled = atk_state_set_contains_state(states, ATK_STATE_ENABLED);
    a.selected = atk_state_set_contains_state(states, ATK_STATE_SELECTED);
    a.selectable = atk_state_set_contains_state(states, ATK_STATE_SELECTABLE);
    a.checked = atk_state_set_contains_state(states, ATK_STATE_CHECKED);
    g_object_unref(states);
    AtkAttributeSet* attrs = atk_object_get_attributes(obj);
    for (AtkAttributeSet* l = attrs; l; l = l->next) {
        auto* at = static_cast<AtkAttribute*>(l->data);
        if (std::string(at->name) == "live" && std::string(at->value) != "off") a.liveRegion = true;
    }
    atk_attribute_set_free(attrs);
    a.excluded = a.role == ATK_ROLE_REDUNDANT_OBJECT;
    return a;
}

std::vector<std::uint32_t> drawnPixels(Gtk::Widget& widget, int pad, const cairo_matrix_t* transform) {
    const int width = widget.get_allocated_width() + 2 * pad, height = widget.get_allocated_height() + 2 * pad;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, pad, pad);
    if (transform) cairo_transform(cr, transform);
    gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                                 y * cairo_image_surface_get_stride(surface));
        out.insert(out.end(), row, row + width);
    }
    cairo_surface_destroy(surface);
    return out;
}

unsigned pixelAt(const std::string& pngPath, int x, int y) {
    auto surface = Cairo::ImageSurface::create_from_png(pngPath);
    surface->flush();
    const unsigned char* data = surface->get_data();
    const int stride = surface->get_stride();
    const auto* p = reinterpret_cast<const uint32_t*>(data + y * stride) + x;
    // Cairo keeps premultiplied ARGB in native order; undo the premultiplication.
    const unsigned v = *p;
    const unsigned alpha = v >> 24;
    if (alpha == 0) return 0;
    auto un = [alpha](unsigned c) { return std::min(255u, (c * 255 + alpha / 2) / alpha); };
    return (alpha << 24) | (un((v >> 16) & 0xFF) << 16) | (un((v >> 8) & 0xFF) << 8) | un(v & 0xFF);
}

bool drawnOnTop(Gtk::Widget& widget, const std::string& pngPath) {
    if (!widget.get_mapped()) return false;
    Gtk::Widget* top = widget.get_toplevel();
    GdkWindow* gw = top ? gtk_widget_get_window(GTK_WIDGET(top->gobj())) : nullptr;
    if (!gw) return false;
    int x = 0, y = 0;
    if (!widget.translate_coordinates(*top, 0, 0, x, y)) return false;
    x += 8;
    y += widget.get_allocated_height() / 2;
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gw, 0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw));
    if (!shot) return false;
    gdk_pixbuf_save(shot, pngPath.c_str(), "png", nullptr, nullptr);
    bool inside = x >= 0 && y >= 0 && x < gdk_pixbuf_get_width(shot) && y < gdk_pixbuf_get_height(shot);
    unsigned have[3] = {0, 0, 0};
    if (inside) {
        const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                          x * gdk_pixbuf_get_n_channels(shot);
        for (int i = 0; i < 3; ++i) have[i] = p[i];
    }
    g_object_unref(shot);
    if (!inside) return false;
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(widget.gobj()));
    GdkRGBA* background = nullptr;
    gtk_style_context_get(style, gtk_style_context_get_state(style), "background-color", &background, nullptr);
    if (!background) return false;
    const double want[3] = {background->red * 255, background->green * 255, background->blue * 255};
    gdk_rgba_free(background);
    for (int i = 0; i < 3; ++i)
        if (std::abs(static_cast<double>(have[i]) - want[i]) > 6) return false;
    return true;
}

std::vector<TextRun> runsDrawn(const std::string& family, const std::string& text) {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_from_string((family + " 24px").c_str());
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    std::vector<TextRun> runs;
    for (GSList* run = pango_layout_get_line_readonly(layout, 0)->runs; run; run = run->next) {
        const auto* item = static_cast<PangoGlyphItem*>(run->data);
        PangoFontDescription* used = pango_font_describe(item->item->analysis.font);
        runs.push_back({pango_font_description_get_family(used), item->glyphs->num_glyphs});
        pango_font_description_free(used);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    g_object_unref(context);
    return runs;
}

int glyphsDrawn(const std::string& family, const std::string& text) {
    int glyphs = 0;
    for (const TextRun& run : runsDrawn(family, text)) glyphs += run.glyphs;
    return glyphs;
}

}  // namespace quorvane::uitest
