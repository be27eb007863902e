#include "app/widgets/quorvane/m_icon.h"

#include <gtkmm/stylecontext.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <algorithm>

#include "app/config/theme/bundled_fonts.h"
#include "app/config/theme/icon_fonts.h"
#include "app/config/theme/theme_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/developer_lines.h"

namespace quorvane {

std::pair<std::string, std::string> MIcon::fontAndGlyph(const std::string& name) {
    const auto [style, glyph] = iconFontStyleOf(name);
    if (const auto point = BundledFonts::iconCodePoint(name)) {
        gchar text[8] = {};
        g_unichar_to_utf8(static_cast<gunichar>(*point), text);
        return {style.bundledFamily, text};
    }
    // A name the build did not find in the source: the whole font draws it
    // by its ligature, as before the fonts were cut.
    if (BundledFonts::registerWholeIconFonts())
        platform::DeveloperLines::write("[icons] \"" + name + "\" is not among the bundled icons");
    return {style.fullFamily, std::string(glyph)};
}

MIcon::MIcon(const std::string& name, double size) : Glib::ObjectBase("QuorvaneMIcon"), name_(name), size_(size) {
    get_style_context()->add_class("m-icon");
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    refresh();
    a11y::markIconGlyph(*this);
}

void MIcon::setIcon(const std::string& name) {
    name_ = name;
    refresh();
}

void MIcon::setSize(double size) {
    size_ = size;
    refresh();
}

void MIcon::refresh() {
    const auto [family, glyph] = fontAndGlyph(name_);
    set_text(glyph);
    // The glyph's own font and size; the colour comes from the style.
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_family_new(family.c_str()));
    pango_attr_list_insert(attrs, pango_attr_size_new_absolute(static_cast<int>(size_ * PANGO_SCALE)));
    pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_NORMAL));
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(0));
    gtk_label_set_attributes(gobj(), attrs);
    pango_attr_list_unref(attrs);
    const int px = static_cast<int>(size_ + 0.5);
    set_size_request(px, px);
}

}  // namespace quorvane

namespace quorvane {

namespace {

// The glyph centred on a `pixels` square image in one colour.
Cairo::RefPtr<Cairo::ImageSurface> drawIconGlyph(const std::string& name, int pixels, double r, double g, double b,
                                                 double a) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, pixels, pixels);
    auto cr = Cairo::Context::create(surface);
    const auto [family, glyph] = MIcon::fontAndGlyph(name);
    PangoLayout* layout = pango_cairo_create_layout(cr->cobj());
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family.c_str());
    pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, glyph.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    cr->set_source_rgba(r, g, b, a);
    cr->move_to((pixels - w) / 2.0, (pixels - h) / 2.0);
    pango_cairo_show_layout(cr->cobj(), layout);
    pango_font_description_free(font);
    g_object_unref(layout);
    surface->flush();
    return surface;
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> MIcon::pixbuf(const std::string& name, int size, unsigned argb) {
    auto surface = drawIconGlyph(name, size, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                 (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
    GdkPixbuf* pb = gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, size, size);
    return Glib::wrap(pb);
}

Cairo::RefPtr<Cairo::ImageSurface> MIcon::surface(const std::string& name, int size, int scale, const GdkRGBA& rgba) {
    scale = std::max(1, scale);
    // Drawn at the device's pixels, not scaled up from the point size.
    auto surface = drawIconGlyph(name, size * scale, rgba.red, rgba.green, rgba.blue, rgba.alpha);
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    return surface;
}

unsigned MIcon::colorFor(const Gtk::Widget& widget) {
    return AppColorsContext::namedColor(widget, "on_surface_variant", 0xFF625E76).value;
}

}  // namespace quorvane
