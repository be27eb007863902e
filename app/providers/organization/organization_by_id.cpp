#include "app/providers/organization/organization_by_id.h"

#include <memory>

#include "app/config/root/logger.h"
#include "app/repositories/organization/organization_repository.h"
#include "platform/state/cache_for.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

platform::Future<std::vector<OrganizationModel>> keptOnceRead(platform::Ref ref,
                                                              std::shared_ptr<OrganizationRepository> repository) {
    auto link = std::make_shared<platform::KeepAliveLink>(ref.keepAlive());
    ref.onDispose([link] { link->close(); });
    auto reading = repository->readOrganizations();
    std::optional<std::vector<OrganizationModel>> read = co_await std::move(reading);
    std::vector<OrganizationModel> out;
    if (read) out = std::move(*read);
    else link->close();
    co_return out;
}

platform::Future<std::optional<OrganizationModel>> lookUpOrganization(platform::Ref ref,
                                                                      std::shared_ptr<OrganizationRepository> repository,
                                                                      platform::Future<std::vector<OrganizationModel>> list,
                                                                      std::string id) {
    std::optional<OrganizationModel> found;
    if (id.empty()) co_return found;
    const std::vector<OrganizationModel> all = co_await std::move(list);
    for (const OrganizationModel& o : all)
        if (o.id == id) co_return o;
    debugPrint("[organizationById] Org " + id + " not in global cache, fetching individually");
    if (ref.mounted()) platform::cacheFor(ref, kOrganizationKeptFor);
    auto fetching = repository->getOrganizationById(id);
    found = co_await std::move(fetching);
    co_return found;
}

}  // namespace

const platform::FutureProvider<std::vector<OrganizationModel>> organizationsDataProvider(
    "organizationsDataProvider",
    [](platform::Ref ref) { return keptOnceRead(ref, ref.watch(organizationRepositoryProvider)); });

const platform::FutureProviderFamily<std::optional<OrganizationModel>, std::string> organizationByIdProvider(
    "organizationByIdProvider", [](platform::Ref ref, std::string id) {
        std::shared_ptr<OrganizationRepository> repository = ref.watch(organizationRepositoryProvider);
        auto list = ref.watchFuture(organizationsDataProvider);
        return lookUpOrganization(ref, std::move(repository), std::move(list), std::move(id));
    });

}  // namespace quorvane
