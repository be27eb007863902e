#include "app/views/profile/view/profile_page/profile_completeness.h"

#include <gtkmm/label.h>

#include <cmath>

#include "app/views/profile/view/profile_page/profile_facts.h"
#include "app/views/profile/view/profile_page/profile_memberships.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/views/shared/providers/membership_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

using GroupsValue = platform::AsyncValue<std::vector<OrganizationMembershipGroup>>;

void completenessClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) box.remove(*child);
}

std::string completenessLower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

ProfileProgressRing::ProfileProgressRing(double fraction) : fraction_(std::clamp(fraction, 0.0, 1.0)) {
    set_size_request(44, 44);
    set_valign(Gtk::ALIGN_CENTER);
    a11y::setRole(*this, ATK_ROLE_PROGRESS_BAR);
    a11y::setName(*this, std::to_string(static_cast<int>(std::lround(fraction_ * 100))) + "% complete");
}

bool ProfileProgressRing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    const double stroke = 4;
    const double r = std::min(w, h) / 2 - stroke / 2;
    Gdk::RGBA tone;
    if (!get_style_context()->lookup_color("app_warning", tone)) tone.set_rgba(0.96, 0.62, 0.04);
    cr->set_line_width(stroke);
    cr->set_source_rgba(tone.get_red(), tone.get_green(), tone.get_blue(), 0.2);
    cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
    cr->stroke();
    if (fraction_ > 0) {
        cr->set_source_rgba(tone.get_red(), tone.get_green(), tone.get_blue(), 1);
        cr->set_line_cap(Cairo::LINE_CAP_ROUND);
        cr->arc(w / 2, h / 2, r, -M_PI / 2, -M_PI / 2 + 2 * M_PI * fraction_);
        cr->stroke();
    }
    const std::string percent = std::to_string(static_cast<int>(std::lround(fraction_ * 100))) + "%";
    auto layout = create_pango_layout("");
    layout->set_markup("<span size='8500' weight='700'>" + percent + "</span>");
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    const Gdk::RGBA ink = get_style_context()->get_color(get_state_flags());
    cr->set_source_rgba(ink.get_red(), ink.get_green(), ink.get_blue(), ink.get_alpha());
    cr->move_to((w - tw) / 2, (h - th) / 2);
    layout->show_in_cairo_context(cr);
    return true;
}

ProfileCompletenessBanner::ProfileCompletenessBanner(platform::ProviderContainer& container, const UserModel& user,
                                                     std::string uid)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), user_(user) {
    ensureProfileSectionStyles();
    set_name("profile-completeness-banner");
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, userMembershipsGroupedProvider(uid), [this, alive](
                                                                                               const GroupsValue& value) {
        if (!alive) return;
        completenessClear(*this);
        title_.clear();
        subtitle_.clear();
        targetTab_ = -1;
        complete_ = nullptr;
        const auto* groups = value.valueOrNull();
        if (!groups || value.hasError()) return;
        const auto items = profileCompletenessItems(user_, groups);
        const int total = static_cast<int>(items.size());
        int done = 0;
        std::string firstMissing;
        for (const auto& [label, ok] : items) {
            if (ok) ++done;
            else if (firstMissing.empty()) firstMissing = label;
        }
        if (done == total) return;
        title_ = "Profile " + std::to_string(done) + "/" + std::to_string(total) + " complete";
        subtitle_ = "Add your " + completenessLower(firstMissing);
        targetTab_ = profileCompletenessTab(firstMissing);
        auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
        profileAddClass(*card, "pf-banner");
        card->set_margin_bottom(20);
        card->pack_start(*Gtk::make_managed<ProfileProgressRing>(static_cast<double>(done) / total), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->set_valign(Gtk::ALIGN_CENTER);
        texts->pack_start(*profileHeading(title_, "title-small"), Gtk::PACK_SHRINK);
        texts->pack_start(*profileLabel(subtitle_, "body-small"), Gtk::PACK_SHRINK);
        card->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        complete_ = Gtk::make_managed<Gtk::Button>("Complete");
        profileAddClass(*complete_, "pf-banner-button");
        complete_->set_valign(Gtk::ALIGN_CENTER);
        a11y::setKey(*complete_, "profile-completeness-complete");
        a11y::setDescription(*complete_, subtitle_);
        const int tab = targetTab_;
        complete_->signal_clicked().connect([this, tab] { profileOpenSettingsTab(*this, tab); });
        card->pack_end(*complete_, Gtk::PACK_SHRINK);
        pack_start(*card, Gtk::PACK_SHRINK);
        show_all();
    });
}

ProfileCompletenessBanner::~ProfileCompletenessBanner() { lifetime_.end(); }

ProfileConsolidatedEmptyState::ProfileConsolidatedEmptyState(platform::ProviderContainer& container, std::string uid,
                                                             bool hasEducation)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    ensureProfileSectionStyles();
    set_name("profile-consolidated-empty-state");
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(
        *this, container, userMembershipsGroupedProvider(uid), [this, alive, hasEducation](const GroupsValue& value) {
            if (!alive) return;
            completenessClear(*this);
            items_.clear();
            const auto* groups = value.valueOrNull();
            if (!groups || value.hasError()) return;
            if (!hasEducation) items_.push_back({"school", "Education", "Share where you trained", 2});
            if (!profileHasCurrentPractice(*groups))
                items_.push_back({"business", "Practice", "Let colleagues know where you work", 4});
            if (items_.empty()) return;
            auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
            profileAddClass(*card, "pf-empty");
            card->set_margin_bottom(24);
            auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            auto* add = Gtk::make_managed<MIcon>("add_circle_outline", 24);
            profileAddClass(*add, "pf-primary");
            head->pack_start(*add, Gtk::PACK_SHRINK);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            texts->pack_start(*profileHeading("Complete Your Profile"), Gtk::PACK_SHRINK);
            texts->pack_start(*profileLabel("Add the following to help colleagues find you", "body-small muted"),
                              Gtk::PACK_SHRINK);
            head->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            card->pack_start(*head, Gtk::PACK_SHRINK);
            auto* tiles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            for (const auto& item : items_) {
                auto* tile = Gtk::make_managed<Gtk::Button>();
                tile->set_relief(Gtk::RELIEF_NONE);
                profileAddClass(*tile, "pf-tile");
                auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
                auto* glyph = Gtk::make_managed<MIcon>(item.icon, 22);
                profileAddClass(*glyph, "pf-tile-icon");
                row->pack_start(*glyph, Gtk::PACK_SHRINK);
                auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
                words->pack_start(*profileLabel(item.title, "title-small"), Gtk::PACK_SHRINK);
                words->pack_start(*profileLabel(item.description, "body-small muted"), Gtk::PACK_SHRINK);
                row->pack_start(*words, Gtk::PACK_EXPAND_WIDGET);
                auto* arrow = Gtk::make_managed<MIcon>("arrow_forward", 16);
                profileAddClass(*arrow, "pf-icon-muted");
                row->pack_end(*arrow, Gtk::PACK_SHRINK);
                tile->add(*row);
                a11y::setName(*tile, item.title + ": " + item.description);
                a11y::setKey(*tile, "profile-missing-" + completenessLower(item.title));
                const int tab = item.tabIndex;
                tile->signal_clicked().connect([this, tab] { profileOpenSettingsTab(*this, tab); });
                tiles->pack_start(*tile, Gtk::PACK_SHRINK);
            }
            card->pack_start(*tiles, Gtk::PACK_SHRINK);
            pack_start(*card, Gtk::PACK_SHRINK);
            show_all();
        });
}

ProfileConsolidatedEmptyState::~ProfileConsolidatedEmptyState() { lifetime_.end(); }

}  // namespace quorvane
