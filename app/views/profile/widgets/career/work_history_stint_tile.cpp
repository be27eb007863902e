#include "app/views/profile/widgets/career/work_history_stint_tile.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>

#include "app/views/organization/providers/organization_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/async_value.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

class StintDot : public Gtk::DrawingArea {
public:
    explicit StintDot(bool current) : current_(current) {
        set_size_request(12, 12);
        set_valign(Gtk::ALIGN_CENTER);
        a11y::exclude(*this);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        Gdk::RGBA c;
        if (!get_style_context()->lookup_color(current_ ? "primary" : "outline", c))
            c.set_rgba(current_ ? 0.2 : 0.5, current_ ? 0.4 : 0.5, current_ ? 0.8 : 0.5, 1);
        cr->set_source_rgba(c.get_red(), c.get_green(), c.get_blue(), 1);
        cr->arc(6, 6, 6, 0, 2 * M_PI);
        cr->fill();
        return true;
    }

private:
    bool current_;
};

Gtk::Label* stintLabel(const std::string& markup, bool secondary = false) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_markup(markup);
    l->set_xalign(0);
    if (secondary) l->get_style_context()->add_class("dim-label");
    return l;
}

std::string stintEsc(const std::string& s) { return Glib::Markup::escape_text(s); }

std::string describeLocation(const std::optional<OrganizationModel>& o) {
    if (!o) return "Unknown location";
    const std::string place = o->locationString();
    return place.empty() ? o->name : place;
}

}  // namespace

const OrganizationMembershipModel& workHistoryMembershipFor(const WorkHistoryStint& stint,
                                                            const std::string& locationId) {
    for (const auto& m : stint.memberships) {
        if (m.organizationId == locationId) return m;
        const auto inherited = m.inheritedLocations();
        if (inherited && std::find(inherited->begin(), inherited->end(), locationId) != inherited->end()) return m;
    }
    return stint.memberships.front();
}

WorkHistoryStintTile::WorkHistoryStintTile(platform::ProviderContainer& container, WorkHistoryStint stint,
                                           std::function<void(const OrganizationMembershipModel&)> onEdit)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), stint_(std::move(stint)), onEdit_(std::move(onEdit)) {
    set_name("work-history-stint");
    set_margin_bottom(4);
    get_style_context()->add_class("tinted-panel");

    auto* title = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    title->pack_start(*Gtk::make_managed<StintDot>(stint_.isCurrent), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    const std::string role = std::string(stint_.roleType.label());
    auto* roleLabel = stintLabel("<span weight='600'>" + stintEsc(role) + "</span>");
    roleLabel->set_name("work-history-role");
    if (stint_.isCurrent) roleLabel->get_style_context()->add_class("primary-text");
    line->pack_start(*roleLabel, Gtk::PACK_SHRINK);
    if (auto label = stint_.locationLabel()) {
        auto* badge = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        badge->set_name("work-history-location-badge");
        badge->get_style_context()->add_class("tertiary-chip");
        badge->pack_start(
            *Gtk::make_managed<MIcon>(stint_.scope == MembershipScope::allLocations ? "location_city" : "checklist", 12),
            Gtk::PACK_SHRINK);
        badge->pack_start(*stintLabel("<small><span weight='500'>" + stintEsc(*label) + "</span></small>"), Gtk::PACK_SHRINK);
        line->pack_start(*badge, Gtk::PACK_SHRINK);
    }
    if (stint_.isCurrent) {
        auto* chip = stintLabel("<small>Current</small>");
        chip->set_name("work-history-current");
        chip->get_style_context()->add_class("chip");
        line->pack_start(*chip, Gtk::PACK_SHRINK);
    }
    texts->pack_start(*line, Gtk::PACK_SHRINK);
    const std::string range = formatWorkHistoryDateRange(stint_.startDate, stint_.endDate);
    auto* subtitle = stintLabel("<small>" + stintEsc(range) + "</small>", true);
    subtitle->set_name("work-history-subtitle");
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    title->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    if (!stint_.locationLabel() && stint_.locationIds.size() == 1) {
        platform::ProviderBinding::watch(
            *subtitle, container, organizationDetailProvider(stint_.locationIds.front()),
            [subtitle, range](const platform::AsyncValue<std::optional<OrganizationModel>>& v) {
                const auto* o = v.valueOrNull();
                const std::string place = o && *o ? (*o)->locationString() : std::string();
                subtitle->set_markup("<small>" + stintEsc(place.empty() ? range : place + " · " + range) + "</small>");
            });
    }
    expander_.set_label_widget(*title);
    expander_.set_expanded(false);

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    body->set_margin_start(12);
    body->set_margin_end(12);
    body->set_margin_bottom(12);
    if (stint_.scope != MembershipScope::allLocations) {
        for (const auto& id : stint_.locationIds) {
            auto* row = Gtk::make_managed<Gtk::Button>();
            row->set_name("work-history-location");
            row->set_relief(Gtk::RELIEF_NONE);
            auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            inner->pack_start(*Gtk::make_managed<MIcon>("location_on", 16), Gtk::PACK_SHRINK);
            auto* text = stintLabel("<small>Loading...</small>", true);
            inner->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
            auto* chevron = Gtk::make_managed<Gtk::Image>();
            chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
            inner->pack_end(*chevron, Gtk::PACK_SHRINK);
            row->add(*inner);
            platform::ProviderBinding::watch(
                *text, container, organizationDetailProvider(id),
                [text, row](const platform::AsyncValue<std::optional<OrganizationModel>>& v) {
                    std::string shown;
                    if (const auto* o = v.valueOrNull()) shown = describeLocation(*o);
                    else if (v.hasError()) shown = "Unknown location";
                    if (shown.empty()) return;
                    text->set_markup(stintEsc(shown));
                    text->get_style_context()->remove_class("dim-label");
                    a11y::setName(*row, shown);
                });
            row->signal_clicked().connect([this, id] {
                if (onEdit_) onEdit_(workHistoryMembershipFor(stint_, id));
            });
            body->pack_start(*row, Gtk::PACK_SHRINK);
        }
    } else {
        auto* every = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        every->pack_start(*Gtk::make_managed<MIcon>("location_city", 16), Gtk::PACK_SHRINK);
        every->pack_start(*stintLabel("<small>Every location of this practice, including any added later</small>", true),
                          Gtk::PACK_SHRINK);
        body->pack_start(*every, Gtk::PACK_SHRINK);
    }
    auto* edit = Gtk::make_managed<Gtk::Button>("Edit position");
    edit->set_name("work-history-edit");
    // Material names are glyphs of the bundled icon font, not icon theme names.
    edit->set_image(*Gtk::make_managed<MIcon>("edit", 16));
    edit->set_always_show_image(true);
    edit->set_relief(Gtk::RELIEF_NONE);
    edit->set_halign(Gtk::ALIGN_START);
    edit->signal_clicked().connect([this] {
        if (onEdit_) onEdit_(stint_.primaryMembership());
    });
    body->pack_start(*edit, Gtk::PACK_SHRINK);
    expander_.add(*body);
    pack_start(expander_, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace quorvane
