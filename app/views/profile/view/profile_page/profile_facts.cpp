#include "app/views/profile/view/profile_page/profile_facts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "app/models/enums/job_position.h"
#include "app/models/enums/residency_program.h"
#include "app/models/location/user_location_model.h"
#include "app/utils/text_formatter.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

bool profileFilled(const std::optional<std::string>& text) {
    return text && !platform::asciiTrim(*text).empty();
}

bool profileNotEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

std::string profileJoin(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

std::string profileDisplayCase(const std::string& text, TextFieldType type) {
    std::string formatted = TextFormatter::formatNPIText(text, type);
    return formatted.empty() ? text : formatted;
}

// Bytes of the UTF-8 sequence led by `lead`; a stray byte counts alone.
std::size_t profileSequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

bool profileRoleIn(OrganizationRoleType role, const std::vector<OrganizationRoleType>& roles) {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string profileMonthYear(const platform::DateTime& date) {
    return std::string(kMonths[static_cast<std::size_t>(date.month() - 1)]) + " " + std::to_string(date.year());
}

}  // namespace

std::size_t profileUtf16Length(const std::string& text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = std::min(profileSequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

ProfileBioText profileBioShown(const std::string& bio) {
    std::size_t units = 0;
    std::size_t end = 0;
    for (std::size_t i = 0; i < bio.size();) {
        const std::size_t n = std::min(profileSequenceLength(static_cast<unsigned char>(bio[i])), bio.size() - i);
        const std::size_t w = n == 4 ? 2 : 1;
        // A character that would cross the limit is left out whole.
        if (units + w > kProfileBioLimit) {
            std::string head = bio.substr(0, end);
            while (!head.empty() && platform::isAsciiSpace(head.back())) head.pop_back();
            return {head + "…", true};
        }
        units += w;
        i += n;
        end = i;
    }
    return {bio, false};
}

std::string profileMembershipRoleDisplay(const OrganizationMembershipModel& membership) {
    const OrganizationRoleType role = membership.roleType;
    const bool titled = role == OrganizationRoleType::student || role == OrganizationRoleType::resident ||
                        role == OrganizationRoleType::alumni;
    if (titled && profileNotEmpty(membership.title)) return *membership.title;
    return std::string(role.label());
}

std::string profileFormatOrganizationLocation(const OrganizationModel& organization) {
    std::vector<std::string> parts;
    if (profileNotEmpty(organization.city)) parts.push_back(*organization.city);
    if (profileNotEmpty(organization.state)) parts.push_back(*organization.state);
    return profileJoin(parts, ", ");
}

std::string profileFormatDateRange(const std::optional<platform::DateTime>& start,
                                   const std::optional<platform::DateTime>& end) {
    if (!start) return "Start date unknown";
    const std::string from = profileMonthYear(*start);
    if (!end) return from + " - Present";
    return from + " - " + profileMonthYear(*end);
}

std::optional<std::string> profileCalculateDuration(const std::optional<platform::DateTime>& start,
                                                    const std::optional<platform::DateTime>& end,
                                                    const platform::DateTime& now) {
    if (!start) return std::nullopt;
    const platform::DateTime to = end ? *end : now;
    const auto us = to.difference(*start).count();
    const std::int64_t days = us / (std::int64_t{86'400} * 1'000'000);
    if (days < 0) return std::nullopt;
    const std::int64_t years = days / 365;
    // 360 to 364 days are still under a year: at most 11 months.
    const std::int64_t months = std::min<std::int64_t>(11, (days % 365) / 30);
    auto plural = [](std::int64_t n) { return n >= 2 ? "s" : ""; };
    if (years >= 1 && months >= 1)
        return std::to_string(years) + " yr" + plural(years) + " " + std::to_string(months) + " mo" + plural(months);
    if (years < 1 && months < 1) return std::string("< 1 mo");
    if (years < 1) return std::to_string(months) + " mo" + plural(months);
    return std::to_string(years) + " yr" + plural(years);
}

bool profileHasProfessionalRoles(const UserModel& member) {
    if (!member.currentMemberships().empty()) return true;
    for (const auto& flag : {member.practiceOwner, member.associate, member.programDirector, member.researcher,
                             member.facultyMember})
        if (flag.value_or(false)) return true;
    return false;
}

std::string profileBuildProfessionalRoles(const UserModel& member) {
    std::vector<std::string> entries;
    const auto current = member.currentMemberships();
    if (!current.empty()) {
        for (const auto& m : current) entries.push_back(profileMembershipRoleDisplay(m));
    } else {
        const std::array<std::pair<const UserModel::Flag*, const char*>, 5> flags{{
            {&member.practiceOwner, "Practice Owner"},
            {&member.associate, "Associate"},
            {&member.programDirector, "Program Director"},
            {&member.researcher, "Researcher"},
            {&member.facultyMember, "Faculty Member"},
        }};
        for (const auto& [flag, label] : flags)
            if (flag->value_or(false)) entries.emplace_back(label);
    }
    return profileJoin(entries, " • ");
}

bool profileHasProfessionalInfo(const UserModel& member) {
    return profileHasProfessionalRoles(member) || profileNotEmpty(member.npi);
}

bool profileHasFullAddress(const UserModel* member) {
    if (!member) return false;
    for (const auto* field : {&member->address, &member->city, &member->state, &member->zipcode, &member->country})
        if (profileNotEmpty(*field)) return true;
    return false;
}

std::string profileBuildFullAddress(const UserModel& member) {
    std::vector<std::string> lines;
    if (profileNotEmpty(member.address)) lines.push_back(profileDisplayCase(*member.address, TextFieldType::address));
    std::vector<std::string> place;
    if (profileNotEmpty(member.city)) place.push_back(profileDisplayCase(*member.city, TextFieldType::city));
    if (profileNotEmpty(member.state)) place.push_back(profileDisplayCase(*member.state, TextFieldType::state));
    if (profileNotEmpty(member.zipcode)) place.push_back(*member.zipcode);
    if (!place.empty()) lines.push_back(profileJoin(place, ", "));
    if (profileNotEmpty(member.country)) lines.push_back(*member.country);
    return profileJoin(lines, "\n");
}

bool profileHasPublicPlace(const UserModel* member) {
    return member && (profileNotEmpty(member->city) || profileNotEmpty(member->state));
}

std::string profileBuildPublicPlace(const UserModel& member) {
    std::vector<std::string> place;
    if (profileNotEmpty(member.city)) place.push_back(profileDisplayCase(*member.city, TextFieldType::city));
    if (profileNotEmpty(member.state)) place.push_back(profileDisplayCase(*member.state, TextFieldType::state));
    return profileJoin(place, ", ");
}

std::string profileFormatFullLocationForDisplay(const UserLocationModel& location) {
    std::vector<std::string> parts;
    if (!location.city.empty()) parts.push_back(profileDisplayCase(location.city, TextFieldType::city));
    if (!location.state.empty()) parts.push_back(profileDisplayCase(location.state, TextFieldType::state));
    return profileJoin(parts, ", ");
}

std::vector<ProfileContactRowText> profileContactRows(const std::optional<std::string>& phone,
                                                      const std::optional<std::string>& email) {
    std::vector<ProfileContactRowText> rows;
    if (profileFilled(phone)) rows.push_back({"Phone", *phone, "Phone number"});
    if (profileFilled(email)) rows.push_back({"Email", *email, "Email"});
    return rows;
}

std::optional<ProfileContactHint> profileContactHint(ProfileContactView view, bool sharing, bool contactLoaded,
                                                     bool anyValueShown) {
    if (view == ProfileContactView::owner) {
        if (sharing)
            return ProfileContactHint{"profile_contact_owner_audience", "group",
                                      "Your colleagues can see your email and phone. Change this in Settings > Privacy."};
        return ProfileContactHint{"profile_contact_owner_audience", "lock",
                                  "Your email and phone are hidden from other members. Turn on sharing with colleagues "
                                  "in Settings > Privacy."};
    }
    if (view == ProfileContactView::colleague) {
        if (contactLoaded && !anyValueShown)
            return ProfileContactHint{"profile_contact_not_shared", "lock",
                                      "This member keeps their email and phone private."};
        return std::nullopt;
    }
    return ProfileContactHint{"profile_contact_connections_only", "lock",
                              "Email and phone are shared only with colleagues."};
}

ProfileSummaryCounts profileSummaryCounts(const std::vector<OrganizationMembershipGroup>& groups) {
    ProfileSummaryCounts counts;
    for (const auto& g : groups) {
        if (!g.currentMembership) continue;
        switch (OrganizationRoleType::Value(g.currentMembership->roleType)) {
            case OrganizationRoleType::owner:
            case OrganizationRoleType::partner:
            case OrganizationRoleType::associate:
            case OrganizationRoleType::locumTenens: ++counts.practice; break;
            case OrganizationRoleType::faculty:
            case OrganizationRoleType::programDirector: ++counts.faculty; break;
            case OrganizationRoleType::member:
            case OrganizationRoleType::admin:
            case OrganizationRoleType::guest: ++counts.memberships; break;
            default: break;
        }
    }
    return counts;
}

std::pair<std::string, std::string> profilePositionsPill(int practice, int faculty) {
    if (practice >= 1 && faculty >= 1)
        return {std::to_string(practice) + " · " + std::to_string(faculty), "Practice · Faculty"};
    const std::string value = std::to_string(practice + faculty);
    if (practice == 0 && faculty == 0) return {value, "Positions"};
    if (faculty >= 1) return {value, "Faculty"};
    return {value, practice == 1 ? "Practice" : "Practices"};
}

std::string profileMembershipsPillLabel(int count) { return count == 1 ? "Membership" : "Memberships"; }

std::vector<std::pair<std::string, bool>> profileCompletenessItems(
    const UserModel& member, const std::vector<OrganizationMembershipGroup>* groups) {
    const JobPosition position = member.jobPosition();
    std::vector<std::pair<std::string, bool>> items{
        {"Education", profileNotEmpty(member.dentalSchool)},
        {"Residency", profileNotEmpty(member.residencyProgram) || !position.isSpecialist()},
        {"NPI", profileNotEmpty(member.npi) || position == JobPosition::dentalStudent},
    };
    if (!groups) return items;
    bool practice = false;
    const auto roles = OrganizationRoleType::practiceRoles();
    for (const auto& g : *groups) {
        if (!g.currentMembership) continue;
        for (const auto& m : g.allMemberships())
            if (profileRoleIn(m.roleType, roles)) practice = true;
    }
    items.emplace_back("Practice", practice);
    return items;
}

int profileCompletenessTab(const std::string& label) {
    if (label == "Practice") return 4;
    if (label == "Education" || label == "Residency") return 2;
    return 0;
}

bool profileHasCurrentPractice(const std::vector<OrganizationMembershipGroup>& groups) {
    const auto roles = OrganizationRoleType::practiceRoles();
    for (const auto& g : groups) {
        if (!g.currentMembership) continue;
        for (const auto& m : g.allMemberships())
            if (m.isCurrentAndActive() && profileRoleIn(m.roleType, roles)) return true;
    }
    return false;
}

bool profileHasEducation(const UserModel& member) {
    return profileNotEmpty(member.dentalSchool) || member.residencyProgram.has_value() ||
           member.graduationYear.has_value();
}

bool profileIsProfessionalBodyMembership(const OrganizationMembershipModel& membership) {
    return membership.isCurrentAndActive() &&
           profileRoleIn(membership.roleType, OrganizationRoleType::professionalOrganizationRoles());
}

namespace {

std::vector<OrganizationMembershipGroup> profileGroupsWhere(
    const std::vector<OrganizationMembershipGroup>& groups,
    const std::function<bool(const OrganizationMembershipModel&)>& test) {
    std::vector<OrganizationMembershipGroup> kept;
    for (const auto& g : groups) {
        if (!g.currentMembership) continue;
        const auto all = g.allMemberships();
        if (std::any_of(all.begin(), all.end(), test)) kept.push_back(g);
    }
    return kept;
}

}  // namespace

std::vector<OrganizationMembershipGroup> profileProfessionalBodyGroups(const std::vector<OrganizationMembershipGroup>& groups) {
    return profileGroupsWhere(groups, profileIsProfessionalBodyMembership);
}

ProfileHeaderPositions profileHeaderPositions(const std::vector<OrganizationMembershipGroup>& groups) {
    ProfileHeaderPositions out;
    auto keep = [](std::optional<OrganizationMembershipModel>& kept, const OrganizationMembershipModel& m) {
        if (!kept || (m.isPrimary && !kept->isPrimary)) kept = m;
    };
    for (const auto& g : groups) {
        if (!g.currentMembership) continue;
        const OrganizationMembershipModel& m = *g.currentMembership;
        const OrganizationRoleType role = m.roleType;
        if (role == OrganizationRoleType::owner || role == OrganizationRoleType::partner ||
            role == OrganizationRoleType::associate || role == OrganizationRoleType::member)
            keep(out.clinical, m);
        else if (role == OrganizationRoleType::faculty)
            keep(out.academic, m);
    }
    return out;
}

bool profileIsAcademicRole(OrganizationRoleType role) {
    return role == OrganizationRoleType::faculty || role == OrganizationRoleType::programDirector ||
           role == OrganizationRoleType::researcher;
}

std::vector<OrganizationMembershipGroup> profilePracticeGroups(const std::vector<OrganizationMembershipGroup>& groups) {
    const auto roles = OrganizationRoleType::practiceRoles();
    return profileGroupsWhere(groups, [&roles](const OrganizationMembershipModel& m) {
        return m.isCurrentAndActive() && profileRoleIn(m.roleType, roles);
    });
}

std::vector<OrganizationMembershipGroup> profileAcademicGroups(const std::vector<OrganizationMembershipGroup>& groups) {
    return profileGroupsWhere(groups, [](const OrganizationMembershipModel& m) {
        return m.isCurrentAndActive() && profileIsAcademicRole(m.roleType);
    });
}

}  // namespace quorvane
