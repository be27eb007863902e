#pragma once
// The text rules of the profile's About and Career tabs: the bio cut, the
// professional roles, addresses, the contact rows and hint, the summary
// figures, the completeness items, and the role, place, date range and
// length of a membership.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/organization/organization_membership_group.h"
#include "app/models/organization/organization_membership_model.h"
#include "app/models/organization/organization_model.h"
#include "app/models/user/user_model.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct UserLocationModel;

inline constexpr std::size_t kProfileBioLimit = 300;

// The bio as shown collapsed: whole when at most 300 UTF-16 units long,
// else cut at the last whole character at or below 300 units, trailing
// white space removed, and "…". `cut` tells which.
struct ProfileBioText {
    std::string text;
    bool cut = false;
};
ProfileBioText profileBioShown(const std::string& bio);
// The length in UTF-16 units of UTF-8 text.
std::size_t profileUtf16Length(const std::string& text);

std::string profileMembershipRoleDisplay(const OrganizationMembershipModel& membership);
std::string profileFormatOrganizationLocation(const OrganizationModel& organization);
std::string profileFormatDateRange(const std::optional<platform::DateTime>& start,
                                   const std::optional<platform::DateTime>& end);
// `now` stands in for a missing end.
std::optional<std::string> profileCalculateDuration(const std::optional<platform::DateTime>& start,
                                                    const std::optional<platform::DateTime>& end,
                                                    const platform::DateTime& now);

bool profileHasProfessionalRoles(const UserModel& member);
std::string profileBuildProfessionalRoles(const UserModel& member);
bool profileHasProfessionalInfo(const UserModel& member);

bool profileHasFullAddress(const UserModel* member);
// Address, "city, state zip" and country lines. Only for the member's own
// eyes: another member's row shows the place alone.
std::string profileBuildFullAddress(const UserModel& member);
// City and state in display case, those present, for anyone's eyes.
bool profileHasPublicPlace(const UserModel* member);
std::string profileBuildPublicPlace(const UserModel& member);
std::string profileFormatFullLocationForDisplay(const UserLocationModel& location);

// Who looks at the contact section.
enum class ProfileContactView { owner, colleague, other };
struct ProfileContactHint {
    std::string key;
    std::string icon;
    std::string text;
};
struct ProfileContactRowText {
    std::string label;
    std::string value;
    std::string copyNoun;
};
// The phone and e-mail rows, those whose value is not blank, in that order.
std::vector<ProfileContactRowText> profileContactRows(const std::optional<std::string>& phone,
                                                      const std::optional<std::string>& email);
// `contactLoaded`: the colleague's contact read has answered.
std::optional<ProfileContactHint> profileContactHint(ProfileContactView view, bool sharing, bool contactLoaded,
                                                     bool anyValueShown);

// The Career Snapshot's figures.
struct ProfileSummaryCounts {
    int practice = 0;
    int faculty = 0;
    int memberships = 0;
};
ProfileSummaryCounts profileSummaryCounts(const std::vector<OrganizationMembershipGroup>& groups);
// Value and label of the positions pill.
std::pair<std::string, std::string> profilePositionsPill(int practice, int faculty);
std::string profileMembershipsPillLabel(int count);

// The completeness items, in order, with whether each is done; without
// groups (still loading or failed) only the first three.
std::vector<std::pair<std::string, bool>> profileCompletenessItems(
    const UserModel& member, const std::vector<OrganizationMembershipGroup>* groups);
// The edit-profile tab that adds the item of that label.
int profileCompletenessTab(const std::string& label);
// A group with a current membership that holds a current, active practice membership.
bool profileHasCurrentPractice(const std::vector<OrganizationMembershipGroup>& groups);
bool profileHasEducation(const UserModel& member);

// Current, active, and a member, admin or guest.
bool profileIsProfessionalBodyMembership(const OrganizationMembershipModel& membership);
// The groups with a current membership that hold a professional-body membership.
std::vector<OrganizationMembershipGroup> profileProfessionalBodyGroups(const std::vector<OrganizationMembershipGroup>& groups);
// The header's clinical and academic positions among the groups' current
// memberships: the first of each kind, unless a later one is primary.
struct ProfileHeaderPositions {
    std::optional<OrganizationMembershipModel> clinical;
    std::optional<OrganizationMembershipModel> academic;
};
ProfileHeaderPositions profileHeaderPositions(const std::vector<OrganizationMembershipGroup>& groups);
// The groups whose memberships pass the practice or the academic test.
std::vector<OrganizationMembershipGroup> profilePracticeGroups(const std::vector<OrganizationMembershipGroup>& groups);
std::vector<OrganizationMembershipGroup> profileAcademicGroups(const std::vector<OrganizationMembershipGroup>& groups);
bool profileIsAcademicRole(OrganizationRoleType role);

}  // namespace quorvane
