#include "app/views/admin/analytics/analytics_charts.h"

#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <numbers>

#include "app/config/theme/theme_style.h"
#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

namespace {

constexpr int kChartHeight = 200;
constexpr Color kChartPrimaryFallback = 0xFF3727BF;
constexpr Color kChartSurfaceFallback = 0xFFFFFFFF;
constexpr Color kChartWhite = 0xFFFFFFFF;
constexpr Color kChartCaptionGrey = 0xFF9E9E9E;
constexpr Color kChartTextFallback = 0xFF1F1B16;

void chartSource(const Cairo::RefPtr<Cairo::Context>& cr, Color c, double opacity = 1.0) {
    cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity() * opacity);
}

// A text measured first, so it can be centred where it goes.
Glib::RefPtr<Pango::Layout> chartText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, int pixels,
                                      bool bold) {
    auto layout = Pango::Layout::create(cr);
    Pango::FontDescription font;
    font.set_family("Sans");
    font.set_absolute_size(pixels * PANGO_SCALE);
    font.set_weight(bold ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL);
    layout->set_font_description(font);
    layout->set_text(text);
    return layout;
}

void chartFrame(Gtk::Box& box, Gtk::DrawingArea& canvas) {
    box.get_style_context()->add_class("admin-analytics-chart");
    canvas.set_size_request(-1, kChartHeight);
    canvas.set_hexpand(true);
}

std::vector<std::optional<platform::DateTime>> userCreationTimes(const std::vector<UserModel>& users) {
    std::vector<std::optional<platform::DateTime>> times;
    times.reserve(users.size());
    for (const UserModel& u : users) times.push_back(u.createdAt);
    return times;
}

std::vector<std::optional<platform::DateTime>> spaceCreationTimes(const std::vector<AdminSpaceModel>& spaces) {
    std::vector<std::optional<platform::DateTime>> times;
    times.reserve(spaces.size());
    for (const AdminSpaceModel& s : spaces) times.push_back(s.createdAt);
    return times;
}

std::string wholeNumber(double v) { return std::to_string(static_cast<std::int64_t>(v)); }

}  // namespace

void paintGrowthChart(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                      const std::vector<double>& series, Color line, Color ring) {
    if (series.empty()) return;
    cr->save();
    cr->set_line_width(1);
    chartSource(cr, line, 0.1);
    for (int i = 0; i <= 4; ++i) {
        const double y = height * i / 4;
        cr->move_to(0, y);
        cr->line_to(width, y);
    }
    for (int i = 0; i <= 6; ++i) {
        const double x = width * i / 6;
        cr->move_to(x, 0);
        cr->line_to(x, height);
    }
    cr->stroke();

    const std::vector<ChartPoint> points = lineChartPoints(series, width, height);
    // The area: the points, then the bottom corners (three corners at the
    // least, as there is a point).
    cr->move_to(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) cr->line_to(points[i].x, points[i].y);
    cr->line_to(width, height);
    cr->line_to(0, height);
    cr->close_path();
    chartSource(cr, line, 0.1);
    cr->fill();
    if (points.size() >= 2) {
        cr->move_to(points.front().x, points.front().y);
        for (std::size_t i = 1; i < points.size(); ++i) cr->line_to(points[i].x, points[i].y);
        chartSource(cr, line);
        cr->set_line_width(3);
        cr->set_line_cap(Cairo::LINE_CAP_ROUND);
        cr->stroke();
    }
    for (const ChartPoint& p : points) {
        cr->arc(p.x, p.y, 4, 0, 2 * std::numbers::pi);
        chartSource(cr, line);
        cr->fill();
        cr->arc(p.x, p.y, 4, 0, 2 * std::numbers::pi);
        chartSource(cr, ring);
        cr->set_line_width(2);
        cr->stroke();
    }
    cr->restore();
}

void paintDonutChart(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                     const std::vector<ChartSlice>& slices, const std::string& caption) {
    const std::vector<DonutWedge> wedges = donutWedges(slices);
    if (wedges.empty()) return;
    cr->save();
    const double cx = width / 2;
    const double cy = height / 2;
    const double r = std::min(width, height) / 2 - 20;
    if (r > 0) {
        for (const DonutWedge& w : wedges) {
            cr->move_to(cx, cy);
            cr->arc(cx, cy, r, w.start, w.start + w.sweep);
            cr->close_path();
            chartSource(cr, w.color);
            cr->fill_preserve();
            chartSource(cr, kChartWhite);
            cr->set_line_width(2);
            cr->stroke();
        }
        cr->arc(cx, cy, 0.4 * r, 0, 2 * std::numbers::pi);
        chartSource(cr, kChartWhite);
        cr->fill();
    }
    auto total = chartText(cr, std::to_string(sliceTotal(slices)), 24, true);
    int tw = 0, th = 0;
    total->get_pixel_size(tw, th);
    chartSource(cr, kChartTextFallback);
    cr->move_to(cx - tw / 2.0, cy - th / 2.0);
    total->show_in_cairo_context(cr);
    auto under = chartText(cr, caption, 12, false);
    int cw = 0, ch = 0;
    under->get_pixel_size(cw, ch);
    chartSource(cr, kChartCaptionGrey);
    cr->move_to(cx - cw / 2.0, height / 2 + th / 2.0 + 4);
    under->show_in_cairo_context(cr);
    cr->restore();
}

// ---------------------------------------------------------------------------

GrowthChart::GrowthChart(std::vector<double> series)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), series_(std::move(series)) {
    set_name("admin-analytics-growth-chart");
    chartFrame(*this, canvas_);
    // Painted anew on every frame it is asked for: nothing is cached.
    canvas_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        const Color line = AppColorsContext::namedColor(canvas_, "primary", kChartPrimaryFallback);
        const Color ring = AppColorsContext::namedColor(canvas_, "surface", kChartSurfaceFallback);
        paintGrowthChart(cr, canvas_.get_allocated_width(), canvas_.get_allocated_height(), series_, line, ring);
        return true;
    });
    if (!series_.empty())
        a11y::setName(canvas_, "Line chart over twelve months, from " + wholeNumber(series_.front()) + " to " +
                                   wholeNumber(series_.back()));
    pack_start(canvas_, Gtk::PACK_EXPAND_WIDGET);
}

UserGrowthChart::UserGrowthChart(const std::vector<UserModel>& users, const platform::DateTime& now)
    : GrowthChart(analyticsGrowthSeries(userCreationTimes(users), now)) {}

SpaceGrowthChart::SpaceGrowthChart(const std::vector<AdminSpaceModel>& spaces, const platform::DateTime& now)
    : GrowthChart(analyticsGrowthSeries(spaceCreationTimes(spaces), now)) {}

std::string DonutChart::legendLine(const ChartSlice& slice, std::int64_t total) {
    return std::to_string(slice.count) + " (" + analyticsPercentText(slice.count, total) + ")";
}

Gtk::Widget* DonutChart::_buildLegend(const std::vector<ChartSlice>& slices) {
    const std::int64_t total = sliceTotal(slices);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_name("admin-analytics-legend");
    column->set_valign(Gtk::ALIGN_CENTER);
    for (const ChartSlice& s : slices) {
        auto* entry = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* dot = Gtk::make_managed<Gtk::Box>();
        dot->set_size_request(12, 12);
        dot->set_valign(Gtk::ALIGN_CENTER);
        dot->get_style_context()->add_class("admin-analytics-legend-dot");
        addWidgetCss(*dot, "* { background-color: " + s.color.css() + "; }");
        entry->pack_start(*dot, Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* label = Gtk::make_managed<Gtk::Label>(s.label);
        label->set_xalign(0);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_single_line_mode(true);
        label->get_style_context()->add_class("admin-analytics-legend-label");
        texts->pack_start(*label, Gtk::PACK_SHRINK);
        auto* count = Gtk::make_managed<Gtk::Label>(legendLine(s, total));
        count->set_xalign(0);
        count->get_style_context()->add_class("admin-console-muted");
        texts->pack_start(*count, Gtk::PACK_SHRINK);
        entry->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        column->pack_start(*entry, Gtk::PACK_SHRINK);
    }
    return column;
}

DonutChart::DonutChart(std::vector<ChartSlice> slices, std::string caption)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), slices_(std::move(slices)), caption_(std::move(caption)) {
    set_name("admin-analytics-donut-chart");
    chartFrame(*this, canvas_);
    canvas_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        paintDonutChart(cr, canvas_.get_allocated_width(), canvas_.get_allocated_height(), slices_, caption_);
        return true;
    });
    std::string summary;
    for (const ChartSlice& s : slices_)
        summary += (summary.empty() ? "" : ", ") + s.label + " " + legendLine(s, sliceTotal(slices_));
    a11y::setName(canvas_, "Donut chart: " + summary);
    // Three fifths for the ring, two for the legend.
    auto* row = Gtk::make_managed<Gtk::Grid>();
    row->set_column_homogeneous(true);
    row->attach(canvas_, 0, 0, 3, 1);
    Gtk::Widget* legend = _buildLegend(slices_);
    legend->set_margin_end(12);
    row->attach(*legend, 3, 0, 2, 1);
    pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
}

UserRoleDistributionChart::UserRoleDistributionChart(const std::vector<UserModel>& users)
    : DonutChart(analyticsRoleSlices(users), "Users") {}

SpaceActivityChart::SpaceActivityChart(const std::vector<AdminSpaceModel>& spaces)
    : DonutChart(analyticsActivitySlices(spaces), "Total") {}

}  // namespace quorvane
