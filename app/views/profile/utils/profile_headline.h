#pragma once
// The one-line headline of a member: position, organization and place,
// trimmed, with empty parts and case-insensitive repeats dropped, joined by
// " · ". Member rows and the profile header both read it.
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

struct UserModel;
struct UserLocationModel;
struct OrganizationMembershipGroup;
struct OrganizationMembershipModel;

inline constexpr const char* kProfileHeadlineSeparator = " · ";

// In the order position, organization, place.
std::vector<std::string> profileHeadlineParts(const std::optional<std::string>& organization,
                                              const std::optional<std::string>& place,
                                              const std::optional<std::string>& position);
std::optional<std::string> profileHeadline(const std::optional<std::string>& organization,
                                           const std::optional<std::string>& place,
                                           const std::optional<std::string>& position);
// "City, ST" in display case; none when neither is there.
std::optional<std::string> profileFormatCityState(const UserLocationModel& location);
// The same of the member record's own city and state.
std::optional<std::string> profileFormatLegacyCityState(const UserModel& member);
// Where the header says the member is: the label shown, and the raw city
// and state when the place may open the city roster.
struct ProfileHeaderPlace {
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> label;
    bool operator==(const ProfileHeaderPlace&) const = default;
};
// `own`: the member is the viewer, whose locations and primary one are
// given; otherwise `publicLocations` are the member's shared ones (none
// while they load).
ProfileHeaderPlace profileHeaderPlace(const UserModel& member, bool own, const std::vector<UserLocationModel>& ownLocations,
                                      const std::optional<UserLocationModel>& primary,
                                      const std::vector<UserLocationModel>* publicLocations);

// The membership whose organization the headline names: over the groups'
// current memberships, the first practice role (owner, partner, associate,
// member), a primary one winning over one that is not; else the first
// faculty one by the same rule. Other roles never count.
std::optional<OrganizationMembershipModel> profileHeadlineMembership(
    const std::vector<OrganizationMembershipGroup>& groups);

// The member row's headline: the practice name, else `fallbackOrganization`
// (such as the school), and the raw "city, state".
std::optional<std::string> userRowHeadline(const UserModel& member,
                                           const std::optional<std::string>& fallbackOrganization = std::nullopt);

}  // namespace quorvane
