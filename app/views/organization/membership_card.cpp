#include "app/views/organization/membership_card.h"

#include <gtkmm/label.h>
#include <gtkmm/modelbutton.h>
#include <gtkmm/popover.h>

#include <algorithm>

#include "app/config/root/logger.h"
#include "app/providers/organization/organization_by_id.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

constexpr const char* kSetPrimary = "Set as Primary";
constexpr const char* kEdit = "Edit";
constexpr const char* kRemove = "Remove";

const char* const kMembershipCardCss =
    ".membership-card { border: 1px solid alpha(@outline, 0.2); border-radius: 12px; padding: 12px; }\n"
    ".membership-card.membership-card-primary { border: 2px solid @primary; padding: 11px; }\n"
    ".membership-card-name { font-weight: 600; }\n"
    ".membership-card-remove { color: @error; }\n"
    ".membership-card-badge { border-radius: 10px; background-color: alpha(@primary, 0.1); }\n"
    ".membership-card-badge.membership-card-tertiary { background-color: alpha(@tertiary, 0.1); }\n"
    ".membership-card-badge.membership-card-secondary { background-color: alpha(@secondary, 0.1); }\n"
    ".membership-card-primary-tint { color: @primary; }\n"
    ".membership-card-secondary { color: @secondary; }\n"
    ".membership-card-tertiary { color: @tertiary; }\n";

void ensureMembershipCardStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(kMembershipCardCss);
}

const char* membershipCardIcon(const std::optional<OrganizationModel>& o) {
    if (!o) return "business";
    switch (o->organizationType) {
        case OrganizationType::dentalSchool:
        case OrganizationType::residencyProgram: return "school";
        case OrganizationType::dso: return "domain";
        default: return "business";
    }
}

const char* membershipCardTint(const std::optional<OrganizationModel>& o) {
    if (o && o->organizationType == OrganizationType::dentalSchool) return "membership-card-tertiary";
    if (o && o->organizationType == OrganizationType::residencyProgram) return "membership-card-secondary";
    return "membership-card-primary-tint";
}

Gtk::Label* membershipCardLine(const char* styleClass) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_halign(Gtk::ALIGN_START);
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    if (styleClass) l->get_style_context()->add_class(styleClass);
    return l;
}

}  // namespace

std::string membershipCardSubtitle(const OrganizationMembershipModel& m) {
    std::string out(m.roleType.label());
    for (const std::optional<std::string>& part : {m.title, m.department})
        if (part && !part->empty()) out += " \u2022 " + *part;
    return out;
}

std::vector<std::string> membershipCardMenuEntries(const OrganizationMembershipModel& m) {
    std::vector<std::string> out;
    if (!m.isPrimary) out.emplace_back(kSetPrimary);
    out.emplace_back(kEdit);
    out.emplace_back(kRemove);
    return out;
}

MembershipCard::MembershipCard(platform::ProviderContainer& container, OrganizationMembershipModel membership,
                               Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), membership_(std::move(membership)), actions_(std::move(actions)) {
    ensureMembershipCardStyles();
    set_name("membership-card-" + membership_.id);
    auto ctx = get_style_context();
    ctx->add_class("membership-card");
    if (membership_.isPrimary) ctx->add_class("membership-card-primary");

    badge_ = Gtk::make_managed<Gtk::Box>();
    badge_->set_size_request(44, 44);
    badge_->set_valign(Gtk::ALIGN_START);
    badge_->get_style_context()->add_class("membership-card-badge");
    icon_ = Gtk::make_managed<MIcon>("business", 24);
    a11y::exclude(*icon_);
    badge_->set_center_widget(*icon_);
    pack_start(*badge_, Gtk::PACK_SHRINK);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    name_ = membershipCardLine("membership-card-name");
    subtitle_ = membershipCardLine("dim-label");
    subtitle_->set_ellipsize(Pango::ELLIPSIZE_NONE);
    subtitle_->set_line_wrap(true);
    subtitle_->set_lines(2);
    subtitle_->set_text(membershipCardSubtitle(membership_));
    texts->pack_start(*name_, Gtk::PACK_SHRINK);
    texts->pack_start(*subtitle_, Gtk::PACK_SHRINK);
    location_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    auto* pin = Gtk::make_managed<MIcon>("location_on", 14);
    a11y::exclude(*pin);
    location_->pack_start(*pin, Gtk::PACK_SHRINK);
    locationText_ = membershipCardLine("dim-label");
    location_->pack_start(*locationText_, Gtk::PACK_EXPAND_WIDGET);
    pin->show();
    locationText_->show();
    location_->set_no_show_all(true);
    texts->pack_start(*location_, Gtk::PACK_SHRINK);
    pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

    menu_.set_name("membership-card-menu");
    menu_.set_relief(Gtk::RELIEF_NONE);
    menu_.set_valign(Gtk::ALIGN_START);
    auto* dots = Gtk::make_managed<MIcon>("more_vert", 20);
    a11y::exclude(*dots);
    menu_.add(*dots);
    auto* popover = Gtk::make_managed<Gtk::Popover>(menu_);
    auto* entries = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    entries->set_margin_top(6);
    entries->set_margin_bottom(6);
    auto alive = lifetime_.token();
    for (const std::string& entry : membershipCardMenuEntries(membership_)) {
        auto* item = Gtk::make_managed<Gtk::ModelButton>();
        item->property_text() = entry;
        item->set_name("membership-card-" + entry);
        if (entry == kRemove) item->get_style_context()->add_class("membership-card-remove");
        item->signal_clicked().connect([this, alive, entry] {
            if (alive) choose(entry);
        });
        entries->pack_start(*item, Gtk::PACK_SHRINK);
    }
    entries->show_all();
    popover->add(*entries);
    menu_.set_popover(*popover);
    pack_start(menu_, Gtk::PACK_SHRINK);
    show_all();

    render(std::nullopt, "loading");
    platform::ProviderBinding::watch(*this, container, organizationByIdProvider(membership_.organizationId),
                                     [this, alive](const platform::AsyncValue<std::optional<OrganizationModel>>& v) {
                                         if (!alive) return;
                                         const char* state = v.isLoading() ? "loading" : v.hasError() ? "error" : "data";
                                         render(v.isLoading() ? std::nullopt : organizationOrNone(v), state);
                                     });
}

MembershipCard::~MembershipCard() { lifetime_.end(); }

std::string MembershipCard::heading() const { return name_->get_text(); }

bool MembershipCard::choose(const std::string& entry) {
    const auto entries = membershipCardMenuEntries(membership_);
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) return false;
    const std::function<void()>& action =
        entry == kSetPrimary ? actions_.setPrimary : entry == kEdit ? actions_.edit : actions_.remove;
    if (action) action();
    return true;
}

void MembershipCard::render(const std::optional<OrganizationModel>& organization, const char* state) {
    debugPrint("[MembershipCard] orgId: " + membership_.organizationId + ", asyncState: " + state +
               ", org: " + (organization ? organization->name : std::string("null")));
    const std::string name = organization ? organization->name : "Organization";
    name_->set_text(name);
    icon_->setIcon(membershipCardIcon(organization));
    auto badge = badge_->get_style_context();
    auto icon = icon_->get_style_context();
    for (const char* tint : {"membership-card-primary-tint", "membership-card-secondary", "membership-card-tertiary"}) {
        badge->remove_class(tint);
        icon->remove_class(tint);
    }
    badge->add_class(membershipCardTint(organization));
    icon->add_class(membershipCardTint(organization));
    const std::string where = organization ? organization->locationString() : std::string();
    locationText_->set_text(where);
    location_->set_visible(!where.empty());
    a11y::setName(menu_, "Actions for " + name);
    a11y::setName(*this, name + ", " + membershipCardSubtitle(membership_) + (where.empty() ? "" : ", " + where) +
                             (membership_.isPrimary ? ", primary" : ""));
}

}  // namespace quorvane
