#pragma once
// The signed-in member's current faculty affiliations, and whether the
// edit-profile page invites a member flagged as faculty with none on
// record to add one. Each write is followed by a fresh read of the
// member's memberships; while it runs the previous list stays on screen.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/user/user_model.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/future_provider.h"

namespace quorvane {

class OrganizationRepository;

// The faculty memberships that are current, in the list's order.
std::vector<OrganizationMembershipModel> currentFacultyMemberships(
    const std::vector<OrganizationMembershipModel>& memberships);
// A member flagged as faculty with no faculty membership at all, current or past.
bool shouldShowFacultyMigrationBanner(const std::optional<UserModel>& member,
                                      const std::vector<OrganizationMembershipModel>& memberships);

struct FacultyMembershipUpdate {
    std::optional<std::string> title;
    std::optional<std::string> department;
    std::optional<std::string> startDate;
    std::optional<std::string> endDate;
    std::optional<bool> isCurrent;
    std::optional<bool> isPrimary;
    std::optional<std::vector<std::string>> clinicalLocationIds;
};

class FacultyMembershipsNotifier : public platform::AsyncNotifier<std::vector<OrganizationMembershipModel>>,
                                   public std::enable_shared_from_this<FacultyMembershipsNotifier> {
public:
    platform::Future<std::vector<OrganizationMembershipModel>> build() override;

    // Each completes once the write succeeded; its failure reaches the
    // caller and leaves the store in error. A fresh read that fails after
    // a stored write shows in the store, not as a failed write: the server
    // holds it, and saying otherwise invites a duplicate.
    platform::Future<void> createMembership(std::string dentalSchoolId, std::string title,
                                            std::optional<std::string> department = std::nullopt,
                                            std::optional<std::string> startDate = std::nullopt,
                                            std::optional<std::string> endDate = std::nullopt, bool isCurrent = true,
                                            bool isPrimary = false);
    // Absent values leave the stored ones as they are.
    platform::Future<void> updateMembership(std::string membershipId, FacultyMembershipUpdate changes);
    // Ends the affiliation, or with `hardDelete` deletes it; fails with
    // "Failed to remove faculty affiliation" when that did not happen.
    platform::Future<void> removeMembership(std::string membershipId, bool hardDelete);

private:
    using Action = std::function<platform::Future<void>(std::shared_ptr<OrganizationRepository>, std::string userId)>;
    platform::Future<void> runWrite(Action action);
};

// Dropped when nothing watches it.
extern const platform::AsyncNotifierProvider<FacultyMembershipsNotifier> facultyMembershipsProvider;
// Dropped when nothing watches it; false without a signed-in member.
extern const platform::FutureProvider<bool> shouldShowFacultyMigrationBannerProvider;

}  // namespace quorvane
