#include "app/views/profile/view/profile_page/profile_credentials_section.h"

#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "app/models/enums/job_position.h"
#include "app/models/enums/residency_program.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/views/profile/view/profile_page/profile_about_tab.h"
#include "app/views/profile/view/profile_page/profile_credential_row.h"
#include "app/views/profile/view/profile_page/profile_facts.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "app/views/schedule/widgets/smart_schedule_display.h"
#include "app/views/shared/providers/membership_providers.h"
#include "app/views/shared/user/membership_position_heading.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/membership_section_shimmer.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

using Groups = std::vector<OrganizationMembershipGroup>;
using GroupsValue = platform::AsyncValue<Groups>;
using OrganizationValue = platform::AsyncValue<std::optional<OrganizationModel>>;
using LocationsValue = platform::AsyncValue<std::vector<OrganizationLocationModel>>;

std::string credentialsLocationLine(const OrganizationLocationModel& l) {
    std::string line = l.name;
    if (l.locationType && *l.locationType != OrganizationLocationType::main)
        line += " · " + std::string(l.locationType->label());
    const std::string place = l.shortAddress();
    if (!place.empty()) line += " · " + place;
    return line;
}

Gtk::Widget* credentialsSchedule(platform::ProviderContainer& container, const OrganizationMembershipModel& m) {
    // The patterns are the shown member's, whoever looks.
    return Gtk::make_managed<SmartScheduleDisplay>(container, m.userId, m.id, m.workSchedule(), true);
}

}  // namespace

ProfileFactLine::ProfileFactLine(const std::string& icon, const std::string& text)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
    set_margin_bottom(4);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 14);
    profileAddClass(*glyph, "pf-icon-muted");
    glyph->set_valign(Gtk::ALIGN_START);
    pack_start(*glyph, Gtk::PACK_SHRINK);
    pack_start(*profileLabel(text, "body-small muted"), Gtk::PACK_EXPAND_WIDGET);
}

ProfileClinicalPracticeRow::ProfileClinicalPracticeRow(const OrganizationLocationModel& location)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("profile-clinical-practice-row");
    ProfileCredentialRow::Params p{.icon = "medical_services", .label = "Clinical practice", .title = location.name};
    if (!location.fullAddress().empty()) p.subtitle = location.shortAddress();
    pack_start(*Gtk::make_managed<ProfileCredentialRow>(std::move(p)), Gtk::PACK_SHRINK);
}

ProfilePracticeCard::ProfilePracticeCard(platform::ProviderContainer& container, const OrganizationMembershipGroup& group,
                                         std::function<void()> onEdit) {
    set_name("profile-practice-card");
    if (!group.currentMembership) return;
    auto alive = lifetime_.token();
    platform::ProviderContainer* c = &container;
    platform::ProviderBinding::watch(
        *this, container, organizationDetailProvider(group.organizationId),
        [this, alive, c, group, onEdit](const OrganizationValue& value) {
            if (!alive) return;
            clear();
            if (!value.hasValue()) {
                if (!value.hasError()) {
                    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
                    spinner->set_margin_top(16);
                    spinner->set_margin_bottom(16);
                    spinner->start();
                    pack_start(*spinner, Gtk::PACK_SHRINK);
                    show_all();
                }
                return;
            }
            const std::optional<OrganizationModel>& organization = *value.valueOrNull();
            if (!organization) return;
            const OrganizationMembershipModel& current = *group.currentMembership;
            std::vector<Gtk::Widget*> entries;
            entries.push_back(credentialsSchedule(*c, current));
            auto* places = Gtk::make_managed<ProfileWatchingBox>();
            places->set_name("profile-practice-locations");
            const std::string fallback = organization->locationString();
            platform::ProviderBinding::watch(
                *places, *c, organizationLocationsProvider(organization->id),
                [places, fallback](const LocationsValue& locations) {
                    for (Gtk::Widget* w : places->get_children()) places->remove(*w);
                    if (!locations.hasValue() && !locations.hasError()) return;
                    bool any = false;
                    if (const auto* list = locations.valueOrNull(); list && !locations.hasError())
                        for (const auto& l : *list)
                            if (l.isActive) {
                                places->pack_start(*Gtk::make_managed<ProfileFactLine>("location_on",
                                                                                       credentialsLocationLine(l)),
                                                   Gtk::PACK_SHRINK);
                                any = true;
                            }
                    if (!any && !fallback.empty())
                        places->pack_start(*Gtk::make_managed<ProfileFactLine>("location_on", fallback), Gtk::PACK_SHRINK);
                    places->show_all();
                });
            entries.push_back(places);
            std::vector<OrganizationMembershipModel> history;
            const auto roles = OrganizationRoleType::practiceRoles();
            for (const auto& m : group.allMemberships())
                if (std::find(roles.begin(), roles.end(), m.roleType) != roles.end()) history.push_back(m);
            if (history.size() > 1) {
                auto* timeline = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
                timeline->set_name("profile-practice-timeline");
                timeline->set_margin_top(8);
                const platform::DateTime now = platform::Clock::system().now();
                for (std::size_t i = 0; i < history.size(); ++i)
                    timeline->pack_start(*Gtk::make_managed<ProfileRoleTimelineItem>(history[i], i + 1 == history.size(),
                                                                                     now),
                                         Gtk::PACK_SHRINK);
                entries.push_back(timeline);
            }
            ProfileCredentialRow::Params p{.icon = "apartment",
                                           .label = "Practice",
                                           .title = organization->name,
                                           .subtitle = profileMembershipRoleDisplay(current),
                                           .onTap = onEdit,
                                           .hint = "Edit practice",
                                           .entries = entries};
            pack_start(*Gtk::make_managed<ProfileCredentialRow>(std::move(p)), Gtk::PACK_SHRINK);
            show_all();
        });
}

ProfileAcademicCard::ProfileAcademicCard(platform::ProviderContainer& container, const OrganizationMembershipGroup& group,
                                         std::function<void()> onEdit) {
    set_name("profile-academic-card");
    if (!group.currentMembership) return;
    auto alive = lifetime_.token();
    platform::ProviderContainer* c = &container;
    platform::ProviderBinding::watch(
        *this, container, organizationDetailProvider(group.organizationId),
        [this, alive, c, group, onEdit](const OrganizationValue& value) {
            if (!alive) return;
            clear();
            const std::optional<OrganizationModel>* found = value.valueOrNull();
            if (!found || !*found || value.hasError()) return;
            const OrganizationModel& organization = **found;
            const auto all = group.allMemberships();
            OrganizationMembershipModel shown = all.front();
            for (const auto& m : all)
                if (m.isCurrentAndActive() && profileIsAcademicRole(m.roleType)) {
                    shown = m;
                    break;
                }
            std::string title, subtitle;
            if (MembershipPositionHeading::leadsWithTitle(shown)) {
                title = platform::asciiTrim(shown.title.value_or(""));
                subtitle = MembershipPositionHeading::detailLine(shown, organization.name);
            } else {
                title = profileMembershipRoleDisplay(shown);
                subtitle = organization.name;
            }
            ProfileCredentialRow::Params p{.icon = "school",
                                           .label = "Faculty",
                                           .title = title,
                                           .subtitle = subtitle,
                                           .onTap = onEdit,
                                           .hint = "Edit academic positions",
                                           .entries = {credentialsSchedule(*c, *group.currentMembership)}};
            pack_start(*Gtk::make_managed<ProfileCredentialRow>(std::move(p)), Gtk::PACK_SHRINK);
            const std::vector<std::string> clinics = shown.clinicalLocationIds();
            if (!clinics.empty()) {
                auto* rows = Gtk::make_managed<ProfileWatchingBox>();
                rows->set_name("profile-clinical-practices");
                platform::ProviderBinding::watch(
                    *rows, *c, organizationLocationsProvider(organization.id), [rows, clinics](const LocationsValue& v) {
                        for (Gtk::Widget* w : rows->get_children()) rows->remove(*w);
                        const auto* list = v.valueOrNull();
                        if (!list || v.hasError()) return;
                        for (const auto& l : *list)
                            if (l.isActive && std::find(clinics.begin(), clinics.end(), l.id) != clinics.end())
                                rows->pack_start(*Gtk::make_managed<ProfileClinicalPracticeRow>(l), Gtk::PACK_SHRINK);
                        rows->show_all();
                    });
                pack_start(*rows, Gtk::PACK_SHRINK);
            }
            show_all();
        });
}

ProfileCurrentPracticeSection::ProfileCurrentPracticeSection(platform::ProviderContainer& container,
                                                             const std::string& userId, bool editable, bool academic) {
    set_name(academic ? "profile-academic-positions" : "profile-current-practices");
    auto alive = lifetime_.token();
    platform::ProviderContainer* c = &container;
    platform::ProviderBinding::watch(
        *this, container, userMembershipsGroupedProvider(userId), [this, alive, c, editable, academic](const GroupsValue& v) {
            if (!alive) return;
            clear();
            if (!v.hasValue()) {
                if (!v.hasError()) pack_start(*Gtk::make_managed<MembershipSectionShimmer>(), Gtk::PACK_SHRINK);
                show_all();
                return;
            }
            const Groups groups = academic ? profileAcademicGroups(*v.valueOrNull()) : profilePracticeGroups(*v.valueOrNull());
            for (const auto& g : groups) {
                std::function<void()> onEdit;
                if (editable) onEdit = [this] { profileOpenSettingsTab(*this, 4); };
                if (academic) pack_start(*Gtk::make_managed<ProfileAcademicCard>(*c, g, onEdit), Gtk::PACK_SHRINK);
                else pack_start(*Gtk::make_managed<ProfilePracticeCard>(*c, g, onEdit), Gtk::PACK_SHRINK);
            }
            show_all();
        });
}

ProfileEducationSection::ProfileEducationSection(const UserModel& member, bool editable)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("profile-education-section");
    std::function<void()> onEdit;
    if (editable) onEdit = [this] { profileOpenSettingsTab(*this, 2); };
    if (member.dentalSchool && !member.dentalSchool->empty()) {
        ProfileCredentialRow::Params p{.icon = "account_balance", .label = "Education", .title = *member.dentalSchool};
        if (member.graduationYear)
            p.subtitle = (member.jobPosition() == JobPosition::dentalStudent ? "Expected " : "Class of ") +
                         std::to_string(*member.graduationYear);
        p.onTap = onEdit;
        p.hint = "Edit education";
        pack_start(*Gtk::make_managed<ProfileCredentialRow>(std::move(p)), Gtk::PACK_SHRINK);
    }
    auto residency = [&](const std::optional<std::string>& programme, const std::optional<std::int64_t>& year) {
        if (!programme || programme->empty()) return;
        // A programme no list knows reads as "other".
        const ResidencyProgram shown = ResidencyProgram::fromJson(*programme).value_or(ResidencyProgram::other);
        ProfileCredentialRow::Params p{.icon = "medical_services", .label = "Residency", .title = std::string(shown.label())};
        if (year) p.subtitle = "Completed " + std::to_string(*year);
        p.onTap = onEdit;
        p.hint = "Edit education";
        pack_start(*Gtk::make_managed<ProfileCredentialRow>(std::move(p)), Gtk::PACK_SHRINK);
    };
    residency(member.residencyProgram, member.residencyGraduationYear);
    residency(member.additionalResidencyProgram, member.additionalResidencyGraduationYear);
}

ProfileCredentialsSection::ProfileCredentialsSection(platform::ProviderContainer& container, const UserModel& member,
                                                     std::string userId, bool editable) {
    a11y::setKey(*this, "profile-credentials-section");
    set_name("profile-credentials-section");
    auto alive = lifetime_.token();
    platform::ProviderContainer* c = &container;
    platform::ProviderBinding::watch(
        *this, container, userMembershipsGroupedProvider(userId),
        [this, alive, c, member, userId, editable](const GroupsValue& v) {
            if (!alive) return;
            const Groups none;
            const Groups& groups = v.valueOrNull() && !v.hasError() ? *v.valueOrNull() : none;
            const bool practices = !profilePracticeGroups(groups).empty();
            const bool academic = !profileAcademicGroups(groups).empty();
            const bool education = profileHasEducation(member);
            const bool info = ProfileProfessionalInfoSection::hasInfo(member);
            const bool shown = practices || academic || education || info;
            // Rebuilt only when the block appears or goes; the sections follow the groups themselves.
            if (shown == !get_children().empty()) return;
            clear();
            if (!shown) return;
            pack_start(*Gtk::make_managed<ProfileFactsHeading>("Credentials"), Gtk::PACK_SHRINK);
            pack_start(*Gtk::make_managed<ProfileCurrentPracticeSection>(*c, userId, editable), Gtk::PACK_SHRINK);
            pack_start(*Gtk::make_managed<ProfileCurrentPracticeSection>(*c, userId, editable, true), Gtk::PACK_SHRINK);
            if (education) pack_start(*Gtk::make_managed<ProfileEducationSection>(member, editable), Gtk::PACK_SHRINK);
            pack_start(*Gtk::make_managed<ProfileProfessionalInfoSection>(member), Gtk::PACK_SHRINK);
            show_all();
        });
}

}  // namespace quorvane
