#include "app/views/profile/utils/profile_headline.h"

#include "app/models/location/user_location_model.h"
#include "app/models/organization/organization_membership_group.h"
#include "app/models/user/user_model.h"
#include "app/utils/text_formatter.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

std::string headlineLower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<std::string> headlineCityState(const std::string& city, const std::string& state) {
    std::string out;
    if (!city.empty()) out = TextFormatter::formatNPIText(std::optional<std::string>(city), TextFieldType::city).value_or(city);
    if (!state.empty()) {
        if (!out.empty()) out += ", ";
        out += TextFormatter::formatNPIText(std::optional<std::string>(state), TextFieldType::state).value_or(state);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace

std::vector<std::string> profileHeadlineParts(const std::optional<std::string>& organization,
                                              const std::optional<std::string>& place,
                                              const std::optional<std::string>& position) {
    std::vector<std::string> parts;
    for (const auto* offered : {&position, &organization, &place}) {
        if (!*offered) continue;
        std::string part = platform::asciiTrim(**offered);
        if (part.empty()) continue;
        const std::string lower = headlineLower(part);
        bool repeated = false;
        for (const auto& p : parts) repeated = repeated || headlineLower(p) == lower;
        if (!repeated) parts.push_back(std::move(part));
    }
    return parts;
}

std::optional<std::string> profileHeadline(const std::optional<std::string>& organization,
                                           const std::optional<std::string>& place,
                                           const std::optional<std::string>& position) {
    const auto parts = profileHeadlineParts(organization, place, position);
    if (parts.empty()) return std::nullopt;
    std::string out = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) out += kProfileHeadlineSeparator + parts[i];
    return out;
}

std::optional<std::string> profileFormatCityState(const UserLocationModel& location) {
    return headlineCityState(platform::asciiTrim(location.city), platform::asciiTrim(location.state));
}

std::optional<std::string> profileFormatLegacyCityState(const UserModel& member) {
    return headlineCityState(platform::asciiTrim(member.city.value_or("")), platform::asciiTrim(member.state.value_or("")));
}

ProfileHeaderPlace profileHeaderPlace(const UserModel& member, bool own, const std::vector<UserLocationModel>& ownLocations,
                                      const std::optional<UserLocationModel>& primary,
                                      const std::vector<UserLocationModel>* publicLocations) {
    ProfileHeaderPlace place;
    if (!member.id || member.id->empty()) return place;
    std::optional<UserLocationModel> chosen;
    bool mayOpen = false;
    if (own) {
        if (primary) chosen = primary;
        else if (!ownLocations.empty()) chosen = ownLocations.front();
        mayOpen = chosen && chosen->isPublic && chosen->locationType != LocationType::home;
    } else if (publicLocations && !publicLocations->empty()) {
        chosen = publicLocations->front();
        for (const auto& l : *publicLocations)
            if (l.isPrimary) {
                chosen = l;
                break;
            }
        mayOpen = chosen->locationType != LocationType::home;
    }
    if (chosen) {
        place.label = profileFormatCityState(*chosen);
        if (mayOpen) {
            place.city = chosen->city;
            place.state = chosen->state;
        }
    }
    if (!place.label) {
        place.label = profileFormatLegacyCityState(member);
        place.city.reset();
        place.state.reset();
    }
    return place;
}

std::optional<std::string> userRowHeadline(const UserModel& member, const std::optional<std::string>& fallbackOrganization) {
    const std::string city = platform::asciiTrim(member.city.value_or(""));
    const std::string state = platform::asciiTrim(member.state.value_or(""));
    std::string place = city;
    if (!state.empty()) place = place.empty() ? state : place + ", " + state;
    const std::string practice = platform::asciiTrim(member.practiceName.value_or(""));
    std::optional<std::string> organization = practice.empty() ? fallbackOrganization : std::optional<std::string>(practice);
    return profileHeadline(organization, place, member.shownPositionLabel());
}

std::optional<OrganizationMembershipModel> profileHeadlineMembership(
    const std::vector<OrganizationMembershipGroup>& groups) {
    std::optional<OrganizationMembershipModel> practice;
    std::optional<OrganizationMembershipModel> faculty;
    auto take = [](std::optional<OrganizationMembershipModel>& held, const OrganizationMembershipModel& m) {
        if (!held || (m.isPrimary && !held->isPrimary)) held = m;
    };
    for (const OrganizationMembershipGroup& g : groups) {
        if (!g.currentMembership) continue;
        const OrganizationMembershipModel& m = *g.currentMembership;
        switch (OrganizationRoleType::Value(m.roleType)) {
            case OrganizationRoleType::owner:
            case OrganizationRoleType::partner:
            case OrganizationRoleType::associate:
            case OrganizationRoleType::member: take(practice, m); break;
            case OrganizationRoleType::faculty: take(faculty, m); break;
            default: break;
        }
    }
    return practice ? practice : faculty;
}

}  // namespace quorvane
