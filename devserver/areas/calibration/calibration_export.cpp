#include "devserver/areas/calibration/calibration_export.h"

#include <cairo-pdf.h>
#include <csv.h>
#include <pango/pangocairo.h>

#include <memory>
#include <vector>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

// One line of the file: round, case, question, grader, answer.
std::vector<std::vector<std::string>> rowsOf(const Json& evidence) {
    std::vector<std::vector<std::string>> rows{{"Round", "Rubric", "Case", "Question", "Grader", "Answer"}};
    const std::string round = evidence.value("round_name", "");
    const std::string rubric = evidence.value("rubric", "");
    for (const Json& c : evidence.value("cases", Json::array()))
        for (const Json& item : c.value("items", Json::array()))
            for (const Json& a : item.value("answers", Json::array()))
                rows.push_back({round, rubric, c.value("label", ""), item.value("label", ""), a.value("grader", ""),
                                a.value("answer", "")});
    return rows;
}

std::string slug(const std::string& name) {
    std::string out;
    for (unsigned char ch : name) {
        if (std::isalnum(ch)) out += static_cast<char>(std::tolower(ch));
        else if (!out.empty() && out.back() != '-') out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? std::string("round") : out;
}

std::string csvOf(const Json& evidence) {
    std::string out;
    for (const auto& row : rowsOf(evidence)) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string cell = calibrationCsvCell(row[i]);
            std::string quoted(cell.size() * 2 + 2, '\0');
            const std::size_t n = csv_write(quoted.data(), quoted.size(), cell.data(), cell.size());
            quoted.resize(n);
            if (i) out += ',';
            out += quoted;
        }
        out += "\r\n";
    }
    return out;
}

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string pdfOf(const Json& evidence) {
    constexpr double kWidth = 595, kHeight = 842, kMargin = 48;
    std::string out;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendTo, &out, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_width(layout, static_cast<int>((kWidth - 2 * kMargin) * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    double y = kMargin;
    auto line = [&](const std::string& text, const char* font) {
        PangoFontDescription* description = pango_font_description_from_string(font);
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
        pango_layout_set_text(layout, text.c_str(), -1);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        if (y + h > kHeight - kMargin) {
            cairo_show_page(cr);
            y = kMargin;
        }
        cairo_move_to(cr, kMargin, y);
        pango_cairo_show_layout(cr, layout);
        y += h + 4;
    };
    line("Faculty calibration evidence", "Sans Bold 16");
    line(evidence.value("round_name", "") + " · " + evidence.value("rubric", ""), "Sans 11");
    line("Anonymised cases; graders are numbered. No student information.", "Sans Italic 9");
    for (const Json& c : evidence.value("cases", Json::array())) {
        y += 6;
        line(c.value("label", ""), "Sans Bold 12");
        for (const Json& item : c.value("items", Json::array())) {
            std::string text = item.value("label", "") + ":";
            for (const Json& a : item.value("answers", Json::array()))
                text += "  " + a.value("grader", "") + " " + a.value("answer", "") + ";";
            line(text, "Sans 10");
        }
    }
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace

std::string calibrationCsvCell(const std::string& text) {
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) return "'" + text;
    return text;
}

CalibrationEvidenceFile calibrationEvidenceFile(const Json& evidence, const std::string& format) {
    const std::string base = "calibration-" + slug(evidence.value("round_name", ""));
    if (format == "pdf") return {pdfOf(evidence), base + ".pdf", "application/pdf"};
    return {csvOf(evidence), base + ".csv", "text/csv"};
}

std::optional<CalibrationEvidenceFile> exportCalibrationEvidence(CalibrationBook& book, const std::string& member,
                                                                 const std::string& roundId, const std::string& format,
                                                                 std::optional<CalibrationRefusal>& refusal) {
    CalibrationAnswer evidence = book.evidence(member, roundId);
    if (evidence.refusal) {
        refusal = evidence.refusal;
        return std::nullopt;
    }
    CalibrationEvidenceFile file = calibrationEvidenceFile(evidence.data, format);
    book.recordExport(member, roundId, format, static_cast<std::int64_t>(file.bytes.size()));
    return file;
}

}  // namespace quorvane::devserver
