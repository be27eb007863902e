#include "app/views/profile/providers/faculty_memberships_provider.h"

#include <stdexcept>

#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/repositories/organization/organization_repository.h"
#include "app/views/organization/providers/organization_providers.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Memberships = std::vector<OrganizationMembershipModel>;

platform::Future<Memberships> facultyOf(platform::Future<Memberships> loading) {
    Memberships all = co_await std::move(loading);
    co_return currentFacultyMemberships(all);
}

platform::Future<bool> bannerFor(platform::Future<std::optional<UserModel>> loadingMember,
                                 std::optional<platform::Future<Memberships>> loadingMemberships) {
    std::optional<UserModel> member = co_await std::move(loadingMember);
    if (!member || !loadingMemberships || member->facultyMember != true) {
        if (loadingMemberships) loadingMemberships->ignore();
        co_return false;
    }
    platform::Future<Memberships> loading = std::move(*loadingMemberships);
    Memberships all = co_await std::move(loading);
    co_return shouldShowFacultyMigrationBanner(member, all);
}

}  // namespace

Memberships currentFacultyMemberships(const Memberships& memberships) {
    Memberships out;
    for (const auto& m : memberships)
        if (m.roleType == OrganizationRoleType::faculty && m.isCurrent) out.push_back(m);
    return out;
}

bool shouldShowFacultyMigrationBanner(const std::optional<UserModel>& member, const Memberships& memberships) {
    if (!member || member->facultyMember != true) return false;
    for (const auto& m : memberships)
        if (m.roleType == OrganizationRoleType::faculty) return false;
    return true;
}

platform::Future<Memberships> FacultyMembershipsNotifier::build() {
    const std::optional<std::string> uid = ref().watch(currentUIDProvider);
    if (!uid) return platform::Future<Memberships>::ready({});
    return facultyOf(ref().watchFuture(userOrganizationMembershipsProvider(*uid)));
}

platform::Future<void> FacultyMembershipsNotifier::runWrite(Action action) {
    auto self = shared_from_this();
    auto repository = ref().read(organizationRepositoryProvider);
    const std::optional<std::string> uid = ref().read(currentUIDProvider);
    std::optional<Memberships> previous;
    if (mounted()) {
        const auto& now = state();
        previous = now.value();
        setState(now.reloading());
    }
    std::exception_ptr failure;
    try {
        if (!uid) throw std::runtime_error("Not signed in");
        auto acting = action(repository, *uid);
        co_await std::move(acting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (mounted()) setState(platform::AsyncValue<Memberships>::error(failure, previous));
        std::rethrow_exception(failure);
    }
    // Signed out, or another member, meanwhile: nothing of this reaches them.
    if (!mounted() || ref().read(currentUIDProvider) != uid) co_return;
    ref().invalidate(userOrganizationMembershipsProvider(*uid));
    auto reading = ref().readFuture(userOrganizationMembershipsProvider(*uid));
    try {
        Memberships fresh = co_await std::move(reading);
        if (mounted()) setState(platform::AsyncValue<Memberships>::data(currentFacultyMemberships(fresh)));
    } catch (...) {
        if (mounted()) setState(platform::AsyncValue<Memberships>::error(std::current_exception(), previous));
    }
}

platform::Future<void> FacultyMembershipsNotifier::createMembership(std::string dentalSchoolId, std::string title,
                                                                    std::optional<std::string> department,
                                                                    std::optional<std::string> startDate,
                                                                    std::optional<std::string> endDate, bool isCurrent,
                                                                    bool isPrimary) {
    FacultyMemberCreate member{std::move(dentalSchoolId), std::move(title), std::move(department),
                               std::move(startDate),      std::move(endDate), isCurrent,
                               isPrimary,                 {}};
    auto writing = runWrite([member](std::shared_ptr<OrganizationRepository> repository,
                                     std::string userId) mutable -> platform::Future<void> {
        member.userId = std::move(userId);
        auto adding = repository->addFacultyMember(member);
        co_await std::move(adding);
    });
    co_await std::move(writing);
}

platform::Future<void> FacultyMembershipsNotifier::updateMembership(std::string membershipId,
                                                                    FacultyMembershipUpdate changes) {
    MembershipChange change;
    change.title = std::move(changes.title);
    change.department = std::move(changes.department);
    change.isPrimary = changes.isPrimary;
    change.isCurrent = changes.isCurrent;
    change.startDate = std::move(changes.startDate);
    change.endDate = std::move(changes.endDate);
    change.clinicalLocationIds = std::move(changes.clinicalLocationIds);
    auto writing = runWrite([membershipId, change](std::shared_ptr<OrganizationRepository> repository,
                                                   std::string userId) -> platform::Future<void> {
        auto updating = repository->updateMemberV2(membershipId, std::move(userId), change);
        co_await std::move(updating);
    });
    co_await std::move(writing);
}

platform::Future<void> FacultyMembershipsNotifier::removeMembership(std::string membershipId, bool hardDelete) {
    auto writing = runWrite([membershipId, hardDelete](std::shared_ptr<OrganizationRepository> repository,
                                                       std::string) -> platform::Future<void> {
        auto removing = repository->removeMember(membershipId, hardDelete);
        const bool removed = co_await std::move(removing);
        if (!removed) throw std::runtime_error("Failed to remove faculty affiliation");
    });
    co_await std::move(writing);
}

const platform::AsyncNotifierProvider<FacultyMembershipsNotifier> facultyMembershipsProvider(
    "facultyMembershipsProvider");

const platform::FutureProvider<bool> shouldShowFacultyMigrationBannerProvider(
    "shouldShowFacultyMigrationBannerProvider",
    [](platform::Ref ref) {
        auto member = ref.watchFuture(currentUserControllerProvider);
        const std::optional<std::string> uid = ref.watch(currentUIDProvider);
        std::optional<platform::Future<Memberships>> memberships;
        if (uid) memberships = ref.watchFuture(userOrganizationMembershipsProvider(*uid));
        return bannerFor(std::move(member), std::move(memberships));
    },
    platform::Lifetime::autoDispose);

}  // namespace quorvane
