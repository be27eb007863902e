#include "app/views/profile/widgets/career/career_timeline_view.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <cmath>

#include "app/widgets/quorvane/accessibility.h"
#include "platform/time/clock.h"
#include "platform/ui/popover_menu.h"

namespace quorvane {

namespace {

constexpr int kRailWidth = 24;
constexpr double kDot = 12;
constexpr double kDotCentre = 10;

Gdk::RGBA tlThemed(Gtk::Widget& w, const char* name, double r, double g, double b) {
    Gdk::RGBA c;
    if (!w.get_style_context()->lookup_color(name, c)) c.set_rgba(r, g, b, 1);
    return c;
}

void tlSource(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& c, double alpha = 1) {
    cr->set_source_rgba(c.get_red(), c.get_green(), c.get_blue(), c.get_alpha() * alpha);
}

// The rail beside one entry: its dot, and the line joining it to the
// neighbours' dots.
class TimelineRail : public Gtk::DrawingArea {
public:
    TimelineRail(bool isFirst, bool isLast, bool isCurrent) : first_(isFirst), last_(isLast), current_(isCurrent) {
        set_size_request(kRailWidth, -1);
        set_vexpand(true);
        a11y::exclude(*this);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double x = kRailWidth / 2.0;
        const double h = get_allocated_height();
        if (!(first_ && last_)) {
            tlSource(cr, tlThemed(*this, "outline_variant", 0.8, 0.8, 0.8));
            cr->set_line_width(2);
            cr->move_to(x, first_ ? kDotCentre : 0);
            cr->line_to(x, last_ ? kDotCentre : h);
            cr->stroke();
        }
        const Gdk::RGBA primary = tlThemed(*this, "primary", 0.2, 0.4, 0.8);
        cr->arc(x, kDotCentre, kDot / 2 - 1, 0, 2 * M_PI);
        tlSource(cr, current_ ? primary : tlThemed(*this, "surface", 1, 1, 1));
        cr->fill_preserve();
        tlSource(cr, current_ ? primary : tlThemed(*this, "outline", 0.5, 0.5, 0.5));
        cr->set_line_width(2);
        cr->stroke();
        return true;
    }

private:
    bool first_, last_, current_;
};

Gtk::Label* tlText(const std::string& markup, bool secondary = false) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_markup(markup);
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    if (secondary) l->get_style_context()->add_class("dim-label");
    return l;
}

std::string tlEsc(const std::string& s) { return Glib::Markup::escape_text(s); }

Gtk::Label* tlHeading(const std::string& s) {
    auto* l = tlText("<span weight='600'>" + tlEsc(s) + "</span>");
    a11y::setRole(*l, ATK_ROLE_HEADING);
    return l;
}

Gtk::Label* tlMeta(const std::string& primary, const std::optional<std::string>& secondary) {
    std::string s = primary;
    if (secondary) s += (s.empty() ? "" : " · ") + *secondary;
    return tlText("<small>" + tlEsc(s) + "</small>", true);
}

// The thin rule at the left of a nested list.
class RuledBlock : public Gtk::Box {
public:
    RuledBlock(bool primaryRule) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), primary_(primaryRule) {
        set_margin_start(4);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        if (primary_) tlSource(cr, tlThemed(*this, "primary", 0.2, 0.4, 0.8), 0.35);
        else tlSource(cr, tlThemed(*this, "outline_variant", 0.8, 0.8, 0.8));
        cr->rectangle(0, 0, 2, get_allocated_height());
        cr->fill();
        return Gtk::Box::on_draw(cr);
    }

private:
    bool primary_;
};

RuledBlock* tlRuled(bool primaryRule) {
    return Gtk::make_managed<RuledBlock>(primaryRule);
}

// Content of a nested row sits 12 right of its rule.
Gtk::Box* tlNestedRow() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_margin_start(12);
    return row;
}

}  // namespace

std::vector<CareerRowAction> careerRowMenuActions(const CareerPosition& position) {
    std::vector<CareerRowAction> out{CareerRowAction::hide};
    if (position.roleType == OrganizationRoleType::locumTenens)
        out.push_back(position.showSeparately() ? CareerRowAction::groupAgain : CareerRowAction::showSeparately);
    return out;
}

std::string careerRowActionLabel(CareerRowAction action, OrganizationRoleType role) {
    switch (action) {
        case CareerRowAction::hide: return "Hide from profile";
        case CareerRowAction::show: return "Show";
        case CareerRowAction::showSeparately: return "Show as its own entry";
        case CareerRowAction::groupAgain: {
            std::string label = careerRoleLabel(role);
            for (char& c : label)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            return "Group with other " + label + " roles";
        }
    }
    return {};
}

std::string careerHiddenRolesLine(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " role is" : " roles are") +
           " hidden from your profile. Only you can see this.";
}

CareerTimelineView::CareerTimelineView(Params params, const platform::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), params_(std::move(params)), clock_(clock) {
    set_name("career-timeline");
    const auto& entries = params_.timeline.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        const bool last = i + 1 == entries.size();
        auto* node = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        a11y::setKey(*node, "career-entry-" + std::to_string(i));
        node->pack_start(*Gtk::make_managed<TimelineRail>(i == 0, last, entry.isCurrent), Gtk::PACK_SHRINK);
        Gtk::Widget* child =
            entry.kind == CareerEntryKind::collapsedGroup ? groupEntry(entry) : organizationEntry(entry);
        child->set_margin_bottom(last ? 4 : 20);
        child->set_hexpand(true);
        node->pack_start(*child, Gtk::PACK_EXPAND_WIDGET);
        pack_start(*node, Gtk::PACK_SHRINK);
    }
    if (menus() && !params_.timeline.hiddenMemberships.empty()) pack_start(*hiddenFooter(), Gtk::PACK_SHRINK);
    show_all();
}

std::optional<std::string> CareerTimelineView::cityOf(const std::optional<std::string>& id) const {
    if (!id) return std::nullopt;
    auto it = params_.places.find(*id);
    return it == params_.places.end() ? std::nullopt : it->second.cityLabel();
}

std::string CareerTimelineView::positionMeta(const CareerPosition& p) const {
    std::string s = careerMonthRange(p.startDate, p.endDate, p.isCurrent);
    if (auto d = careerDuration(p.startDate, p.endDate, clock_)) s += " · " + *d;
    return s;
}

Gtk::Widget* CareerTimelineView::organizationEntry(const CareerTimelineEntry& entry) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    if (entry.positions.size() == 1) {
        const auto& p = entry.positions.front();
        column->pack_start(*tlHeading(p.heading()), Gtk::PACK_SHRINK);
        column->pack_start(*tlText(tlEsc(entry.label)), Gtk::PACK_SHRINK);
        column->pack_start(*tlMeta(positionMeta(p), cityOf(entry.organizationId)), Gtk::PACK_SHRINK);
        if (menus()) row->pack_end(*rowMenu(p), Gtk::PACK_SHRINK);
        return row;
    }
    column->pack_start(*tlHeading(entry.label), Gtk::PACK_SHRINK);
    column->pack_start(*tlMeta(std::to_string(entry.positions.size()) + " positions · " +
                                 careerYearRange(entry.startDate, entry.endDate, entry.isCurrent),
                             cityOf(entry.organizationId)),
                       Gtk::PACK_SHRINK);
    auto* list = tlRuled(false);
    list->set_margin_top(8);
    for (const auto& p : entry.positions) {
        auto* line = tlNestedRow();
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->pack_start(*tlText("<span weight='600'>" + tlEsc(p.heading()) + "</span>"), Gtk::PACK_SHRINK);
        texts->pack_start(*tlMeta(positionMeta(p), std::nullopt), Gtk::PACK_SHRINK);
        line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        if (menus()) line->pack_end(*rowMenu(p), Gtk::PACK_SHRINK);
        list->pack_start(*line, Gtk::PACK_SHRINK);
    }
    column->pack_start(*list, Gtk::PACK_SHRINK);
    return row;
}

Gtk::Widget* CareerTimelineView::groupEntry(const CareerTimelineEntry& entry) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    auto* header = Gtk::make_managed<Gtk::Button>();
    header->set_name("career-group-header");
    header->set_relief(Gtk::RELIEF_NONE);
    header->set_size_request(-1, 48);
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    const std::string years = careerYearRange(entry.startDate, entry.endDate, entry.isCurrent);
    texts->pack_start(*tlText("<span weight='600'>" + tlEsc(entry.label) + "</span>"), Gtk::PACK_SHRINK);
    texts->pack_start(*tlMeta(years, careerDuration(entry.startDate, entry.endDate, clock_)), Gtk::PACK_SHRINK);
    inner->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
    inner->pack_end(*icon, Gtk::PACK_SHRINK);
    header->add(*inner);
    column->pack_start(*header, Gtk::PACK_SHRINK);

    auto* block = tlRuled(true);
    a11y::setKey(*block, "career-group-expanded");
    block->set_no_show_all(true);
    for (const auto& p : entry.positions) {
        auto* line = tlNestedRow();
        auto* lineTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto it = params_.places.find(p.companyId);
        const std::string name = it == params_.places.end() ? "Organization" : it->second.name;
        lineTexts->pack_start(*tlText("<span weight='600'>" + tlEsc(name) + "</span>"), Gtk::PACK_SHRINK);
        lineTexts->pack_start(*tlMeta(careerMonthRange(p.startDate, p.endDate, p.isCurrent), cityOf(p.companyId)),
                              Gtk::PACK_SHRINK);
        line->pack_start(*lineTexts, Gtk::PACK_EXPAND_WIDGET);
        if (menus()) line->pack_end(*rowMenu(p), Gtk::PACK_SHRINK);
        line->show_all();
        block->pack_start(*line, Gtk::PACK_SHRINK);
    }
    column->pack_start(*block, Gtk::PACK_SHRINK);

    auto expanded = std::make_shared<bool>(false);
    const std::string label = entry.label + ", " + years + ". ";
    auto reflect = [header, icon, block, expanded, label] {
        icon->set_from_icon_name(*expanded ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
        a11y::merge(*header, label + (*expanded ? "Hide" : "Show") + " practices");
        a11y::setExpanded(*header, *expanded);
        if (*expanded) block->show();
        else block->hide();
    };
    reflect();
    header->signal_clicked().connect([expanded, reflect] {
        *expanded = !*expanded;
        reflect();
    });
    return column;
}

Gtk::Widget* CareerTimelineView::rowMenu(const CareerPosition& position) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("career-row-menu");
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_image_from_icon_name("view-more-horizontal-symbolic", Gtk::ICON_SIZE_BUTTON);
    button->set_size_request(40, 40);
    button->set_valign(Gtk::ALIGN_START);
    const std::string tooltip = "Timeline options for " + position.heading();
    button->set_tooltip_text(tooltip);
    a11y::setName(*button, tooltip);
    auto handler = params_.onRowAction;
    button->signal_clicked().connect([button, position, handler] {
        std::vector<platform::MenuItem> items;
        for (CareerRowAction a : careerRowMenuActions(position)) {
            platform::MenuItem item{std::to_string(static_cast<int>(a)), careerRowActionLabel(a, position.roleType)};
            item.name = "career-row-action-" + std::to_string(static_cast<int>(a));
            items.push_back(std::move(item));
        }
        auto picking = platform::showPopoverMenu(*button, std::move(items));
        picking
            .then([position, handler](const std::optional<std::string>& id) {
                if (!id || !handler) return;
                auto running = handler(static_cast<CareerRowAction>(std::stoi(*id)), position.memberships);
                running.ignore();
            })
            .ignore();
    });
    return button;
}

Gtk::Widget* CareerTimelineView::hiddenFooter() {
    auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    panel->set_name("career-hidden-footer");
    panel->get_style_context()->add_class("tinted-panel");
    panel->set_margin_top(12);
    panel->set_border_width(12);
    const auto& hidden = params_.timeline.hiddenMemberships;
    panel->pack_start(*tlText("<small>" + tlEsc(careerHiddenRolesLine(hidden.size())) + "</small>", true), Gtk::PACK_SHRINK);
    auto handler = params_.onRowAction;
    for (const auto& m : hidden) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        std::string what = m.title && !m.title->empty() ? *m.title : careerRoleLabel(m.roleType);
        auto it = params_.places.find(m.organizationId);
        what += " · " + (it == params_.places.end() ? std::string("Organization") : it->second.name);
        row->pack_start(*tlText(tlEsc(what)), Gtk::PACK_EXPAND_WIDGET);
        auto* show = Gtk::make_managed<Gtk::Button>("Show");
        show->set_name("career-hidden-show");
        show->set_relief(Gtk::RELIEF_NONE);
        a11y::setName(*show, "Show " + what);
        show->signal_clicked().connect([m, handler] {
            auto running = handler(CareerRowAction::show, {m});
            running.ignore();
        });
        row->pack_end(*show, Gtk::PACK_SHRINK);
        panel->pack_start(*row, Gtk::PACK_SHRINK);
    }
    return panel;
}

}  // namespace quorvane
