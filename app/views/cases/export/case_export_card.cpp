#include "app/views/cases/export/case_export_card.h"

#include <pango/pangocairo.h>

#include <cmath>

namespace quorvane {

namespace {

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
    cr->begin_new_sub_path();
    cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

// Text in a box `width` wide at (x, y); its height. The C interface of
// Pango, so the card paints where no toolkit was set up (an export).
double text(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& s, double x, double y, double width,
            const char* font, double size, PangoWeight weight, int maxLines) {
    cairo_t* c = cr->cobj();
    PangoLayout* layout = pango_cairo_create_layout(c);
    PangoFontDescription* description = pango_font_description_from_string(font);
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    pango_font_description_set_weight(description, weight);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_height(layout, -maxLines);
    pango_layout_set_text(layout, s.c_str(), static_cast<int>(s.size()));
    cairo_move_to(c, x, y);
    pango_cairo_show_layout(c, layout);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return h;
}

}  // namespace

CaseExportPresetSize caseExportPresetSize(CaseExportPreset) { return {1080, 1350}; }

std::string CaseExportCard::handleLine() const {
    if (!handle) return {};
    const auto b = handle->find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return "@" + handle->substr(b, handle->find_last_not_of(" \t\r\n") - b + 1);
}

void CaseExportCard::paint(const Cairo::RefPtr<Cairo::Context>& cr) const {
    const auto [w, h] = caseExportPresetSize(preset);
    cr->save();
    // The light theme: a warm paper ground and a white plate.
    cr->set_source_rgb(0.96, 0.95, 0.93);
    cr->rectangle(0, 0, w, h);
    cr->fill();
    const double margin = 72;
    roundedRect(cr, margin, margin, w - 2 * margin, h - 2 * margin, 36);
    cr->set_source_rgb(1, 1, 1);
    cr->fill();
    // The teal band at the plate's head.
    roundedRect(cr, margin, margin, w - 2 * margin, 24, 12);
    cr->set_source_rgb(0.043, 0.431, 0.412);
    cr->fill();

    const double inner = margin + 72;
    const double width = w - 2 * inner;
    std::string heading = title;
    if (titleSuffix && !titleSuffix->empty()) heading += " \xC2\xB7 " + *titleSuffix;
    cr->set_source_rgb(0.11, 0.12, 0.13);
    double y = margin + 200;
    y += text(cr, heading, inner, y, width, "Fraunces, Serif", 84, PANGO_WEIGHT_SEMIBOLD, 4) + 48;
    if (!clinicianName.empty()) {
        cr->set_source_rgb(0.25, 0.27, 0.29);
        y += text(cr, clinicianName, inner, y, width, "Geist, Sans", 44, PANGO_WEIGHT_MEDIUM, 2) + 12;
    }
    if (const std::string line = handleLine(); !line.empty()) {
        cr->set_source_rgb(0.043, 0.431, 0.412);
        text(cr, line, inner, y, width, "Geist, Sans", 38, PANGO_WEIGHT_NORMAL, 1);
    }
    // The brand card's mark at the foot of the plate.
    cr->set_source_rgb(0.043, 0.431, 0.412);
    text(cr, "Quorvane", inner, h - margin - 150, width, "Fraunces, Serif", 52, PANGO_WEIGHT_SEMIBOLD, 1);
    cr->restore();
}

}  // namespace quorvane
