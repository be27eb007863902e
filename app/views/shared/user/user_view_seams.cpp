#include "app/views/shared/user/user_view_seams.h"

#include "app/providers/organization/organization_by_id.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::optional<std::vector<DentalSchoolModel>>> dentalSchoolsSeamProvider(
    "dentalSchoolsSeamProvider", [](platform::Ref) { return std::optional<std::vector<DentalSchoolModel>>(); });

const platform::ProviderFamily<std::optional<OrganizationModel>, std::string> organizationByIdProvider(
    "organizationByIdProvider", [](platform::Ref ref, const std::string& id) {
        const platform::AsyncValue<std::optional<OrganizationModel>> fetched = ref.watch(organizationFetchProvider(id));
        const std::optional<OrganizationModel>* found = fetched.hasError() ? nullptr : fetched.valueOrNull();
        return found ? *found : std::optional<OrganizationModel>();
    });

const platform::Provider<std::optional<std::vector<DirectMessageRoom>>> chatRoomsSeamProvider(
    "chatRoomsSeamProvider", [](platform::Ref) { return std::optional<std::vector<DirectMessageRoom>>(); });

}  // namespace quorvane
