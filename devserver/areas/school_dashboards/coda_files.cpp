// The CODA export files: CSV through libcsv, PDF through cairo and Pango.
#include "devserver/areas/school_dashboards/school_dashboards_api.h"

#include <cairo-pdf.h>
#include <csv.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

namespace quorvane::devserver {

std::string guardedCsvCell(const std::string& text) {
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' || text[0] == '\t' ||
                          text[0] == '\r'))
        return "'" + text;
    return text;
}

std::string csvText(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (const auto& row : rows) {
        bool first = true;
        for (const auto& raw : row) {
            const std::string cell = guardedCsvCell(raw);
            // libcsv quotes the field and doubles its quotes; it says how
            // long the result is before writing it.
            const std::size_t size = csv_write(nullptr, 0, cell.data(), cell.size());
            std::string quoted(size, '\0');
            csv_write(quoted.data(), quoted.size(), cell.data(), cell.size());
            if (!first) out += ',';
            out += quoted;
            first = false;
        }
        out += "\r\n";
    }
    return out;
}

namespace {

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// US Letter in points, with one-inch margins.
constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;
constexpr double kMargin = 54;

}  // namespace

std::string pdfDocument(const std::string& title, const std::vector<std::string>& paragraphs) {
    std::string out;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_pdf_surface_create_for_stream(appendTo, &out, kPageWidth, kPageHeight), cairo_surface_destroy);
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
    std::unique_ptr<PangoLayout, decltype(&g_object_unref)> layout(pango_cairo_create_layout(cr.get()), g_object_unref);
    pango_layout_set_width(layout.get(), static_cast<int>((kPageWidth - 2 * kMargin) * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> body(
        pango_font_description_from_string("Sans 9"), pango_font_description_free);
    std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> heading(
        pango_font_description_from_string("Sans Bold 12"), pango_font_description_free);
    std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> top(
        pango_font_description_from_string("Sans Bold 16"), pango_font_description_free);

    double y = kMargin;
    auto put = [&](const std::string& text, const PangoFontDescription* font, double gapBefore) {
        pango_layout_set_font_description(layout.get(), font);
        pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
        int width = 0, height = 0;
        pango_layout_get_size(layout.get(), &width, &height);
        const double h = static_cast<double>(height) / PANGO_SCALE;
        if (y + gapBefore + h > kPageHeight - kMargin && y > kMargin) {
            cairo_show_page(cr.get());
            y = kMargin;
            gapBefore = 0;
        }
        y += gapBefore;
        cairo_move_to(cr.get(), kMargin, y);
        pango_cairo_show_layout(cr.get(), layout.get());
        y += h;
    };
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    put(title, top.get(), 0);
    for (const auto& p : paragraphs) {
        if (p.rfind("# ", 0) == 0) put(p.substr(2), heading.get(), 14);
        else put(p, body.get(), 3);
    }
    layout.reset();
    cr.reset();
    cairo_surface_finish(surface.get());
    return out;
}

}  // namespace quorvane::devserver
