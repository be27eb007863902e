#include "app/views/profile/view/profile_page/profile_memberships.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/config/router/records/network.h"
#include "app/config/router/records/users.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/views/profile/view/profile_page/profile_facts.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/views/shared/providers/membership_providers.h"
#include "app/views/shared/user/membership_position_heading.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/quorvane/membership_section_shimmer.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

using Groups = std::vector<OrganizationMembershipGroup>;
using GroupsValue = platform::AsyncValue<Groups>;
using OrganizationValue = platform::AsyncValue<std::optional<OrganizationModel>>;

constexpr std::size_t kCompactPillLimit = 5;

Gtk::Widget* profilePlainBlock(int height, int radius) {
    auto* block = Gtk::make_managed<Gtk::Box>();
    block->set_size_request(-1, height);
    profileAddClass(*block, "pf-block");
    (void)radius;
    return block;
}

Gtk::Widget* profileIconTile(const std::string& icon, int size, const std::string& classes) {
    auto* glyph = Gtk::make_managed<MIcon>(icon, size);
    glyph->set_size_request(size + 16, size + 16);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    profileAddClass(*glyph, classes);
    return glyph;
}

std::string profileYearOf(const platform::DateTime& date) { return std::to_string(date.year()); }

}  // namespace

void profileOpenSettingsTab(Gtk::Widget& from, int index) {
    if (platform::Router* r = platform::routerOf(from)) {
        ProfileSettingsPageRoute route;
        route.initialTabIndex = index;
        route.push(*r).ignore();
    }
}

ProfileRoleTimelineItem::ProfileRoleTimelineItem(const OrganizationMembershipModel& membership, bool isLast,
                                                 const platform::DateTime& now)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
    ensureProfileSectionStyles();
    set_name("profile-role-timeline-item");
    set_margin_bottom(8);
    const bool current = membership.isCurrentAndActive();
    auto* rail = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* dot = Gtk::make_managed<MIcon>(current ? "radio_button_checked" : "radio_button_unchecked", 14);
    profileAddClass(*dot, current ? "pf-primary" : "pf-icon-muted");
    rail->pack_start(*dot, Gtk::PACK_SHRINK);
    if (!isLast) {
        auto* line = Gtk::make_managed<Gtk::Box>();
        line->set_size_request(2, 36);
        line->set_halign(Gtk::ALIGN_CENTER);
        profileAddClass(*line, "pf-divider-line");
        rail->pack_start(*line, Gtk::PACK_SHRINK);
    }
    pack_start(*rail, Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    const std::string role = profileMembershipRoleDisplay(membership);
    top->pack_start(*profileLabel(role, current ? "body-large semibold primary" : "body-large semibold"),
                    Gtk::PACK_SHRINK);
    if (current) {
        Gtk::Label* chip = profileLabel("Current", "current-chip");
        chip->set_valign(Gtk::ALIGN_CENTER);
        top->pack_start(*chip, Gtk::PACK_SHRINK);
    }
    column->pack_start(*top, Gtk::PACK_SHRINK);
    auto* dates = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    const std::string range = profileFormatDateRange(membership.startDate, membership.endDate);
    dates->pack_start(*profileLabel(range, "body-small muted"), Gtk::PACK_SHRINK);
    std::string spoken = role + (current ? ", current, " : ", ") + range;
    if (auto length = profileCalculateDuration(membership.startDate, membership.endDate, now)) {
        Gtk::Label* chip = profileLabel(*length, "duration-chip");
        chip->set_valign(Gtk::ALIGN_CENTER);
        dates->pack_start(*chip, Gtk::PACK_SHRINK);
        spoken += ", " + *length;
    }
    column->pack_start(*dates, Gtk::PACK_SHRINK);
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    a11y::merge(*this, spoken);
}

ProfileGroupDivider::ProfileGroupDivider(const std::string& label) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    ensureProfileSectionStyles();
    set_margin_top(24);
    set_margin_bottom(8);
    auto* bar = Gtk::make_managed<Gtk::Box>();
    bar->set_size_request(3, 14);
    bar->set_valign(Gtk::ALIGN_CENTER);
    profileAddClass(*bar, "pf-accent-soft");
    pack_start(*bar, Gtk::PACK_SHRINK);
    std::string upper = label;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Gtk::Label* text = profileLabel(upper, "divider-label");
    text->set_line_wrap(false);
    a11y::setRole(*text, ATK_ROLE_HEADING);
    a11y::setName(*text, label);
    pack_start(*text, Gtk::PACK_SHRINK);
    auto* line = Gtk::make_managed<Gtk::Box>();
    line->set_size_request(-1, 1);
    line->set_valign(Gtk::ALIGN_CENTER);
    line->set_margin_start(4);
    profileAddClass(*line, "pf-divider-line");
    pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
}

ProfileSectionHeader::ProfileSectionHeader(const std::string& icon, const std::string& title, const std::string& tone,
                                           Gtk::Widget* action)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    ensureProfileSectionStyles();
    auto* glyph = Gtk::make_managed<MIcon>(icon, 20);
    profileAddClass(*glyph, "pf-stat-" + tone);
    pack_start(*glyph, Gtk::PACK_SHRINK);
    // Coloured only in the muted tone; otherwise the default text colour.
    pack_start(*profileHeading(title, tone == "muted" ? "title-medium muted" : "title-medium"), Gtk::PACK_EXPAND_WIDGET);
    if (action) pack_end(*action, Gtk::PACK_SHRINK);
}

ProfileWatchingBox::ProfileWatchingBox(Gtk::Orientation orientation) : Gtk::Box(orientation) {
    ensureProfileSectionStyles();
}

ProfileWatchingBox::~ProfileWatchingBox() { lifetime_.end(); }

void ProfileWatchingBox::clear() {
    for (Gtk::Widget* child : get_children()) remove(*child);
}

ProfilePrimaryPositionCard::ProfilePrimaryPositionCard(platform::ProviderContainer& container,
                                                       const OrganizationMembershipModel& membership,
                                                       const std::string& icon, bool isPreview, bool secondary) {
    set_name(secondary ? "profile-secondary-position" : "profile-primary-position");
    auto alive = lifetime_.token();
    const std::optional<std::string> viewer = platform::read(container, currentUserIdProvider);
    const bool ownEyes = viewer && *viewer == membership.userId && !isPreview;
    platform::ProviderContainer* c = &container;
    platform::ProviderBinding::watch(
        *this, container, organizationDetailProvider(membership.organizationId),
        [this, alive, c, membership, icon, ownEyes, secondary](const OrganizationValue& value) {
            if (!alive) return;
            clear();
            if (!value.hasValue()) {
                if (value.hasError()) {
                    if (ownEyes) {
                        const std::string id = membership.organizationId;
                        pack_start(*Gtk::make_managed<MInlineError>("Couldn't load organization.",
                                                                    [c, id] {
                                                                        platform::invalidate(*c,
                                                                                             organizationDetailProvider(id));
                                                                    }),
                                   Gtk::PACK_SHRINK);
                    }
                } else if (!secondary) {
                    pack_start(*profilePlainBlock(60, 10), Gtk::PACK_SHRINK);
                }
                show_all();
                return;
            }
            const std::optional<OrganizationModel>& organization = *value.valueOrNull();
            if (!organization) return;
            std::string line = organization->name;
            if (!secondary) {
                const std::string place = profileFormatOrganizationLocation(*organization);
                if (!place.empty()) line += " · " + place;
            }
            auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
            profileAddClass(*card, secondary ? "pf-position-row" : "pf-position-card");
            auto* accent = Gtk::make_managed<Gtk::Box>();
            accent->set_size_request(secondary ? 3 : 4, -1);
            profileAddClass(*accent, secondary ? "pf-accent-tertiary" : "pf-accent");
            card->pack_start(*accent, Gtk::PACK_SHRINK);
            card->pack_start(*profileIconTile(icon, secondary ? 16 : 18,
                                              secondary ? "pf-role-badge pf-role-badge-tertiary" : "pf-role-badge"),
                             Gtk::PACK_SHRINK);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
            texts->set_margin_top(8);
            texts->set_margin_bottom(8);
            texts->set_margin_end(8);
            texts->set_valign(Gtk::ALIGN_CENTER);
            std::string spoken;
            if (MembershipPositionHeading::leadsWithTitle(membership)) {
                texts->pack_start(*Gtk::make_managed<MembershipPositionHeading>(membership, line), Gtk::PACK_SHRINK);
                spoken = MembershipPositionHeading::detailLine(membership, line);
            } else {
                Gtk::Label* org = profileLabel(line, "body-small semibold");
                org->set_lines(2);
                org->set_ellipsize(Pango::ELLIPSIZE_END);
                texts->pack_start(*org, Gtk::PACK_SHRINK);
                const std::string role = profileMembershipRoleDisplay(membership);
                Gtk::Label* badge =
                    profileLabel(role, secondary ? "role-badge role-badge-tertiary" : "role-badge");
                badge->set_halign(Gtk::ALIGN_START);
                texts->pack_start(*badge, Gtk::PACK_SHRINK);
                spoken = role + ", " + line;
            }
            card->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            a11y::setName(*card, spoken);
            pack_start(*card, Gtk::PACK_SHRINK);
            show_all();
        });
}

ProfilePositionRows::ProfilePositionRows(platform::ProviderContainer& container, const UserModel& member,
                                         bool isPreview) {
    set_name("profile-position-rows-content");
    if (!member.id || member.id->empty()) return;
    set_margin_top(10);
    set_size_request(-1, -1);
    set_halign(Gtk::ALIGN_FILL);
    auto alive = lifetime_.token();
    const std::optional<std::string> viewer = platform::read(container, currentUserIdProvider);
    const bool ownEyes = viewer && *viewer == *member.id && !isPreview;
    platform::ProviderContainer* c = &container;
    platform::ProviderBinding::watch(
        *this, container, userMembershipsGroupedProvider(*member.id),
        [this, alive, c, ownEyes, isPreview](const GroupsValue& value) {
            if (!alive) return;
            clear();
            if (!value.hasValue()) {
                if (value.hasError()) {
                    if (ownEyes)
                        pack_start(*Gtk::make_managed<MInlineError>(
                                       "Couldn't load positions.",
                                       [c] { platform::invalidate(*c, userMembershipsProvider); }),
                                   Gtk::PACK_SHRINK);
                } else {
                    pack_start(*Gtk::make_managed<MembershipShimmerTile>(), Gtk::PACK_SHRINK);
                }
                show_all();
                return;
            }
            const ProfileHeaderPositions positions = profileHeaderPositions(*value.valueOrNull());
            if (positions.clinical) {
                pack_start(*Gtk::make_managed<ProfilePrimaryPositionCard>(*c, *positions.clinical, "apartment", isPreview),
                           Gtk::PACK_SHRINK);
                if (positions.academic) {
                    auto* row = Gtk::make_managed<ProfilePrimaryPositionCard>(*c, *positions.academic, "school",
                                                                              isPreview, true);
                    row->set_margin_top(8);
                    pack_start(*row, Gtk::PACK_SHRINK);
                }
            } else if (positions.academic) {
                pack_start(*Gtk::make_managed<ProfilePrimaryPositionCard>(*c, *positions.academic, "school", isPreview),
                           Gtk::PACK_SHRINK);
            }
            show_all();
        });
}

ProfileMembershipChip::ProfileMembershipChip(platform::ProviderContainer& container,
                                             const OrganizationMembershipGroup& group) {
    set_name("profile-membership-chip");
    if (!group.currentMembership) return;
    const OrganizationMembershipModel current = *group.currentMembership;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(
        *this, container, organizationDetailProvider(group.organizationId),
        [this, alive, current](const OrganizationValue& value) {
            if (!alive) return;
            clear();
            if (value.isLoading() && !value.hasValue()) {
                Gtk::Widget* block = profilePlainBlock(48, 12);
                block->set_margin_bottom(8);
                pack_start(*block, Gtk::PACK_SHRINK);
                show_all();
                return;
            }
            const std::optional<OrganizationModel>* organization = value.valueOrNull();
            if (!organization || !*organization ||
                (*organization)->organizationType != OrganizationType::professionalOrganization)
                return;
            const OrganizationModel org = **organization;
            auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            profileAddClass(*card, "pf-membership-card");
            card->pack_start(*profileIconTile("card_membership", 18, "pf-role-badge"), Gtk::PACK_SHRINK);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            texts->pack_start(*profileLabel(org.name, "semibold"), Gtk::PACK_SHRINK);
            std::string spoken = org.name;
            if (current.title && !current.title->empty()) {
                texts->pack_start(*profileLabel(*current.title, "body-small muted"), Gtk::PACK_SHRINK);
                spoken += ", " + *current.title;
            }
            if (current.startDate) {
                const std::string since = "Member since " + profileYearOf(*current.startDate);
                texts->pack_start(*profileLabel(since, "body-small muted"), Gtk::PACK_SHRINK);
                spoken += ", " + since;
            }
            card->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            auto* mark = Gtk::make_managed<MIcon>(current.verifiedAt ? "verified" : "badge", 18);
            profileAddClass(*mark, current.verifiedAt ? "pf-primary" : "pf-icon-muted");
            card->pack_end(*mark, Gtk::PACK_SHRINK);
            auto* tap = Gtk::make_managed<Gtk::Button>();
            tap->set_relief(Gtk::RELIEF_NONE);
            tap->add(*card);
            tap->set_tooltip_text("See people from " + org.name);
            a11y::setName(*tap, spoken);
            a11y::setDescription(*tap, "See people from " + org.name);
            tap->set_margin_bottom(8);
            tap->signal_clicked().connect([this, org] {
                if (platform::Router* r = platform::routerOf(*this))
                    pushNetworkRoster(*r, NetworkQuery::organization(org.name, org.id))
                        .ignore();
            });
            pack_start(*tap, Gtk::PACK_SHRINK);
            show_all();
        });
}

ProfileMembershipsSection::ProfileMembershipsSection(platform::ProviderContainer& container, const std::string& userId,
                                                     bool editable) {
    set_name("profile-memberships-section");
    auto alive = lifetime_.token();
    platform::ProviderContainer* c = &container;
    platform::ProviderBinding::watch(
        *this, container, userMembershipsGroupedProvider(userId), [this, alive, c, editable](const GroupsValue& value) {
            if (!alive) return;
            clear();
            if (!value.hasValue()) {
                if (!value.hasError()) pack_start(*Gtk::make_managed<MembershipSectionShimmer>(), Gtk::PACK_SHRINK);
                show_all();
                return;
            }
            const Groups kept = profileProfessionalBodyGroups(*value.valueOrNull());
            if (kept.empty()) return;
            Gtk::Widget* action = nullptr;
            if (editable) {
                auto* edit = Gtk::make_managed<Gtk::Button>();
                edit->set_relief(Gtk::RELIEF_NONE);
                edit->add(*Gtk::make_managed<MIcon>("edit", 18));
                edit->set_tooltip_text("Edit memberships");
                a11y::setName(*edit, "Edit memberships");
                edit->signal_clicked().connect([this] { profileOpenSettingsTab(*this, 4); });
                action = edit;
            }
            pack_start(*Gtk::make_managed<ProfileSectionHeader>("groups", "Professional Memberships", "secondary", action),
                       Gtk::PACK_SHRINK);
            auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            list->set_margin_top(12);
            list->set_margin_bottom(24);
            for (const auto& g : kept)
                list->pack_start(*Gtk::make_managed<ProfileMembershipChip>(*c, g), Gtk::PACK_SHRINK);
            pack_start(*list, Gtk::PACK_SHRINK);
            show_all();
        });
}

ProfileCompactMembershipPill::ProfileCompactMembershipPill(platform::ProviderContainer& container,
                                                           const OrganizationMembershipGroup& group)
    : ProfileWatchingBox(Gtk::ORIENTATION_HORIZONTAL) {
    set_name("profile-compact-membership-pill");
    const bool verified = group.currentMembership && group.currentMembership->verifiedAt.has_value();
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, organizationDetailProvider(group.organizationId),
                                     [this, alive, verified](const OrganizationValue& value) {
                                         if (!alive) return;
                                         clear();
                                         const std::optional<OrganizationModel>* o = value.valueOrNull();
                                         if (!o || !*o ||
                                             (*o)->organizationType != OrganizationType::professionalOrganization)
                                             return;
                                         auto* pill = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
                                         profileAddClass(*pill, "pf-pill-secondary");
                                         if (verified) {
                                             auto* mark = Gtk::make_managed<MIcon>("verified", 14);
                                             profileAddClass(*mark, "pf-primary");
                                             pill->pack_start(*mark, Gtk::PACK_SHRINK);
                                         }
                                         Gtk::Label* name = profileLabel((*o)->name, "body-small");
                                         name->set_line_wrap(false);
                                         pill->pack_start(*name, Gtk::PACK_SHRINK);
                                         pack_start(*pill, Gtk::PACK_SHRINK);
                                         show_all();
                                     });
}

ProfileCompactMemberships::ProfileCompactMemberships(platform::ProviderContainer& container, const std::string& userId) {
    set_name("profile-compact-memberships");
    auto alive = lifetime_.token();
    platform::ProviderContainer* c = &container;
    platform::ProviderBinding::watch(
        *this, container, userMembershipsGroupedProvider(userId), [this, alive, c](const GroupsValue& value) {
            if (!alive) return;
            clear();
            const Groups* groups = value.valueOrNull();
            if (!groups || value.hasError()) return;
            const Groups kept = profileProfessionalBodyGroups(*groups);
            if (kept.empty()) return;
            auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            auto* glyph = Gtk::make_managed<MIcon>("card_membership", 16);
            profileAddClass(*glyph, "pf-icon-muted");
            heading->pack_start(*glyph, Gtk::PACK_SHRINK);
            heading->pack_start(*profileHeading("Memberships", "semibold muted"), Gtk::PACK_SHRINK);
            pack_start(*heading, Gtk::PACK_SHRINK);
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            for (std::size_t i = 0; i < kept.size() && i < kCompactPillLimit; ++i)
                row->pack_start(*Gtk::make_managed<ProfileCompactMembershipPill>(*c, kept[i]), Gtk::PACK_SHRINK);
            if (kept.size() > kCompactPillLimit) {
                Gtk::Label* more = profileLabel("+" + std::to_string(kept.size() - kCompactPillLimit) + " more",
                                                "grey-chip body-small");
                more->set_name("profile-compact-memberships-more");
                more->set_line_wrap(false);
                row->pack_start(*more, Gtk::PACK_SHRINK);
            }
            auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
            scroller->set_propagate_natural_height(true);
            scroller->add(*row);
            scroller->set_margin_top(8);
            scroller->set_margin_bottom(16);
            pack_start(*scroller, Gtk::PACK_SHRINK);
            show_all();
        });
}

}  // namespace quorvane
