#include "app/views/shared/providers/membership_providers.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "app/providers/organization/organization_by_id.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/organization/organization_repository.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/practice/membership_list_seams.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Memberships = std::vector<OrganizationMembershipModel>;
using Groups = std::vector<OrganizationMembershipGroup>;

bool currentAndActive(const OrganizationMembershipModel& m) {
    return m.isCurrent && m.status == MembershipStatus::active;
}

std::vector<std::string> organizationIdsOf(const Memberships& memberships) {
    std::vector<std::string> ids;
    for (const auto& m : memberships)
        if (std::find(ids.begin(), ids.end(), m.organizationId) == ids.end()) ids.push_back(m.organizationId);
    return ids;
}

// A failed read is reported and passed on.
platform::Future<Memberships> reportedMembershipsOf(std::shared_ptr<OrganizationRepository> repository,
                                                    std::optional<std::string> memberId) {
    Memberships out;
    if (!memberId || memberId->empty()) co_return out;
    std::exception_ptr failure;
    try {
        auto loading = repository->getUserMemberships(*memberId);
        out = co_await std::move(loading);
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    platform::sentry::Hint hint;
    hint.set("provider", "userMemberships");
    hint.set("function", "getUserMemberships");
    SentryService::instance().captureException(failure, std::move(hint));
    std::rethrow_exception(failure);
}

// A computation whose source settled only after it started is rebuilt with
// the settled source; the first one stops without asking the server.
platform::Future<Memberships> practiceMembershipsOf(platform::Ref ref, std::shared_ptr<OrganizationRepository> repository,
                                                    platform::Future<Memberships> source) {
    Memberships all = co_await std::move(source);
    Memberships out;
    if (all.empty() || !ref.mounted()) co_return out;
    const std::vector<std::string> ids = organizationIdsOf(all);
    std::vector<platform::Future<std::optional<OrganizationModel>>> reads;
    for (const std::string& id : ids) reads.push_back(repository->getOrganizationById(id));
    std::vector<std::string> practices;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::optional<OrganizationModel> organization = co_await std::move(reads[i]);
        if (organization && organization->isPractice()) practices.push_back(ids[i]);
    }
    for (auto& m : all)
        if (std::find(practices.begin(), practices.end(), m.organizationId) != practices.end()) out.push_back(std::move(m));
    co_return out;
}

platform::Future<Memberships> currentOf(platform::Future<Memberships> source) {
    Memberships all = co_await std::move(source);
    std::erase_if(all, [](const OrganizationMembershipModel& m) { return !currentAndActive(m); });
    co_return all;
}

Groups groupedWith(const Memberships& memberships, const std::map<std::string, std::optional<std::string>>& parents) {
    return groupMemberships(memberships, [&parents](const std::string& id) -> std::optional<std::string> {
        auto it = parents.find(id);
        return it == parents.end() ? std::nullopt : it->second;
    });
}

// Every organization looked up at once through the by-id lookup, each read
// once: a listener holds the lookup until its answer is in.
platform::Future<Groups> groupedByLookup(platform::Ref ref, platform::Future<Memberships> source) {
    const Memberships memberships = co_await std::move(source);
    Groups none;
    if (memberships.empty() || !ref.mounted()) co_return none;
    const std::vector<std::string> ids = organizationIdsOf(memberships);
    std::vector<platform::ProviderSubscription> holds;
    std::vector<platform::Future<std::optional<OrganizationModel>>> lookups;
    for (const std::string& id : ids) {
        holds.push_back(platform::listen(ref.container(), organizationByIdProvider(id), [](const auto*, const auto&) {}));
        lookups.push_back(platform::readFuture(ref.container(), organizationByIdProvider(id)));
    }
    std::map<std::string, std::optional<std::string>> parents;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::optional<OrganizationModel> organization;
        try {
            organization = co_await std::move(lookups[i]);
        } catch (...) {
            organization.reset();
        }
        if (organization) parents[ids[i]] = organization->parentOrganizationId;
    }
    co_return groupedWith(memberships, parents);
}

// Each organization read from the repository, one after another.
platform::Future<Groups> groupedByRepository(platform::Ref ref, std::shared_ptr<OrganizationRepository> repository,
                                             platform::Future<Memberships> source) {
    const Memberships memberships = co_await std::move(source);
    Groups none;
    if (memberships.empty() || !ref.mounted()) co_return none;
    std::map<std::string, std::optional<std::string>> parents;
    for (const std::string& id : organizationIdsOf(memberships)) {
        auto reading = repository->getOrganizationById(id);
        const std::optional<OrganizationModel> organization = co_await std::move(reading);
        if (organization) parents[id] = organization->parentOrganizationId;
    }
    co_return groupedWith(memberships, parents);
}

}  // namespace

platform::Future<Memberships> loadUserMemberships(platform::Ref ref) {
    const std::optional<std::string> memberId = ref.watch(currentUserIdProvider);
    if (!memberId || memberId->empty()) return platform::Future<Memberships>::ready({});
    return reportedMembershipsOf(ref.watch(organizationRepositoryProvider), memberId);
}

platform::Future<Memberships> loadUserPracticeMemberships(platform::Ref ref) {
    std::shared_ptr<OrganizationRepository> repository = ref.watch(organizationRepositoryProvider);
    return practiceMembershipsOf(ref, std::move(repository), ref.watchFuture(userMembershipsProvider));
}

const platform::FutureProvider<Memberships> currentUserMembershipsProvider(
    "currentUserMembershipsProvider", [](platform::Ref ref) { return currentOf(ref.watchFuture(userMembershipsProvider)); });

const platform::FutureProviderFamily<Groups, std::string> userMembershipsGroupedProvider(
    "userMembershipsGroupedProvider",
    [](platform::Ref ref, std::string userId) {
        const std::optional<std::string> signedIn = ref.watch(currentUserIdProvider);
        if (!signedIn || signedIn->empty())
            return platform::Future<Groups>::failed(std::make_exception_ptr(std::runtime_error("No member is signed in.")));
        platform::Future<Memberships> source = *signedIn == userId
                                                   ? ref.watchFuture(userMembershipsProvider)
                                                   : ref.watch(organizationRepositoryProvider)->getUserMemberships(userId);
        return groupedByLookup(ref, std::move(source));
    },
    platform::Lifetime::kept);

const platform::FutureProvider<Groups> practiceMembershipsGroupedProvider(
    "practiceMembershipsGroupedProvider",
    [](platform::Ref ref) {
        std::shared_ptr<OrganizationRepository> repository = ref.watch(organizationRepositoryProvider);
        return groupedByRepository(ref, std::move(repository), ref.watchFuture(userPracticeMembershipsProvider));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
