#include "app/widgets/quorvane/m_avatar.h"

#include <cairomm/context.h>
#include <gdkmm/general.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "app/config/theme/theme_style.h"
#include "app/config/theme/text_theme.h"
#include "app/utils/unicode_text.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, Color c) {
    cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0);
}

// Text centred on (cx, cy) in `family` at `px`.
void centredText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, const char* family, double px,
                 int weight, double cx, double cy) {
    PangoLayout* layout = pango_cairo_create_layout(cr->cobj());
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family);
    pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
    pango_font_description_set_weight(font, static_cast<PangoWeight>(weight));
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Centre the inked glyphs, not the line box, so line height plays no part.
    cr->move_to(cx - ink.x - ink.width / 2.0, cy - ink.y - ink.height / 2.0);
    pango_cairo_show_layout(cr->cobj(), layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

}  // namespace

std::string MAvatar::initialsFor(const std::string& name) {
    std::vector<std::string> parts;
    for (auto& p : text::splitWords(text::trim(name)))
        if (!p.empty() && p.back() != '.') parts.push_back(p);
    if (parts.empty()) return "?";
    std::string out = text::firstGrapheme(parts.front());
    if (parts.size() >= 2) out += text::firstGrapheme(parts.back());
    return text::toUpper(out);
}

double MAvatar::verifiedMarkDiameter(double size) { return std::clamp(0.34 * size, 12.0, 24.0); }

MAvatar::MAvatar(Params p)
    : Glib::ObjectBase("QuorvaneMAvatar"), params_(std::move(p)), initials_(params_.initials ? *params_.initials : initialsFor(params_.name)) {
    set_has_window(false);
    if (params_.excludeSemantics) {
        a11y::exclude(*this);
    } else {
        a11y::setRole(*this, ATK_ROLE_IMAGE);
        a11y::setName(*this, params_.verified ? params_.name + ", verified" : params_.name);
    }
}

void MAvatar::setImage(Glib::RefPtr<Gdk::Pixbuf> image) {
    image_ = std::move(image);
    queue_draw();
}

void MAvatar::imageFailed() {
    image_.reset();
    queue_draw();
}

void MAvatar::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(std::ceil(params_.size));
}
void MAvatar::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(std::ceil(params_.size));
}

void MAvatar::on_size_allocate(Gtk::Allocation& a) {
    set_allocation(a);
    // The verified mark sits 1 px outside the avatar and is not clipped.
    Gtk::Allocation clip = a;
    clip.set_width(a.get_width() + 2);
    clip.set_height(a.get_height() + 2);
    set_clip(clip);
}

bool MAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double s = params_.size;
    const ColorScheme scheme = AppColorsContext::colorScheme(*this);
    cr->save();
    cr->arc(s / 2, s / 2, s / 2, 0, 2 * M_PI);
    cr->clip();
    if (image_) {
        // Scaled to cover the square.
        const double sx = s / image_->get_width(), sy = s / image_->get_height();
        const double k = std::max(sx, sy);
        cr->translate((s - image_->get_width() * k) / 2, (s - image_->get_height() * k) / 2);
        cr->scale(k, k);
        Gdk::Cairo::set_source_pixbuf(cr, image_, 0, 0);
        cr->paint();
    } else {
        setColor(cr, scheme.primaryContainer);
        cr->paint();
        setColor(cr, scheme.onPrimaryContainer);
        centredText(cr, initials_, kSansFamily, 0.38 * s, 600, s / 2, s / 2);
    }
    cr->restore();
    if (params_.verified) {
        const double d = verifiedMarkDiameter(s);
        const double cx = s + 1 - d / 2, cy = s + 1 - d / 2;
        setColor(cr, scheme.surface);
        cr->arc(cx, cy, d / 2, 0, 2 * M_PI);
        cr->fill();
        setColor(cr, scheme.primary);
        cr->arc(cx, cy, d / 2 - 2, 0, 2 * M_PI);
        cr->fill();
        setColor(cr, scheme.onPrimary);
        const auto [family, glyph] = MIcon::fontAndGlyph("check");
        centredText(cr, glyph, family.c_str(), 0.62 * d, 400, cx, cy);
    }
    return true;
}

MVeskaAvatar::MVeskaAvatar() : Glib::ObjectBase("QuorvaneMVeskaAvatar") {
    set_has_window(false);
    a11y::setRole(*this, ATK_ROLE_IMAGE);
    a11y::setName(*this, "Veska");
}

void MVeskaAvatar::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = 40; }
void MVeskaAvatar::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = 40; }

bool MVeskaAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double s = 40, r = 12;
    cr->begin_new_sub_path();
    cr->arc(s - r, r, r, -M_PI / 2, 0);
    cr->arc(s - r, s - r, r, 0, M_PI / 2);
    cr->arc(r, s - r, r, M_PI / 2, M_PI);
    cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    setColor(cr, AppColorsContext::appColors(*this).aiAccent);
    cr->fill();
    const bool dark = AppColorsContext::brightness(*this) == Brightness::dark;
    setColor(cr, dark ? Color(0xFF16113D) : Color(0xFFFFFFFF));
    const auto [family, glyph] = MIcon::fontAndGlyph("auto_awesome");
    centredText(cr, glyph, family.c_str(), 22, 400, s / 2, s / 2);
    return true;
}

}  // namespace quorvane
