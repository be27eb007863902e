#include "app/views/spaces/ce_offerings/ce_offering_providers.h"

#include "app/api/vexo_instance.h"
#include "app/providers/organization/organization_by_id.h"
#include "app/views/shared/user/user_view_seams.h"
#include "app/views/spaces/providers/space_providers.h"
#include "platform/state/providers.h"

namespace quorvane {

std::string toProviderArgText(const CeOfferingKey& key) {
    return "(\"" + key.spaceId + "\", \"" + key.offeringId + "\")";
}

const platform::Provider<std::shared_ptr<CeOfferingsApi>> ceOfferingsApiProvider(
    "ceOfferingsApiProvider", [](platform::Ref ref) {
        return std::make_shared<CeOfferingsApi>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    });

const platform::FutureProviderFamily<std::vector<CeOffering>, std::string> ceOfferingsProvider(
    "ceOfferingsProvider", [](platform::Ref ref, std::string spaceId) {
        std::shared_ptr<CeOfferingsApi> api = ref.watch(ceOfferingsApiProvider);
        return api->list(std::move(spaceId));
    });

const platform::FutureProviderFamily<CeOffering, CeOfferingKey> ceOfferingProvider(
    "ceOfferingProvider", [](platform::Ref ref, CeOfferingKey key) {
        std::shared_ptr<CeOfferingsApi> api = ref.watch(ceOfferingsApiProvider);
        return api->get(std::move(key.spaceId), std::move(key.offeringId));
    });

const platform::FutureProviderFamily<std::vector<EnrichedSpaceMember>, std::string> ceAttendeeCandidatesProvider(
    "ceAttendeeCandidatesProvider",
    [](platform::Ref ref, std::string spaceId) { return ref.watchFuture(spaceDetailMembersProvider(spaceId)); });

const platform::ProviderFamily<std::optional<OrganizationType>, std::optional<std::string>> ceOwnerOrgTypeProvider(
    "ceOwnerOrgTypeProvider", [](platform::Ref ref, std::optional<std::string> id) -> std::optional<OrganizationType> {
        if (!id || id->empty()) return std::nullopt;
        const std::optional<OrganizationModel> org = organizationOrNone(ref.watch(organizationByIdProvider(*id)));
        if (!org) return std::nullopt;
        return org->organizationType;
    });

std::string ceOfferingsErrorMessage(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const CeOfferingsException& e) {
        return e.userMessage();
    } catch (...) {
    }
    return "Something went wrong. Please try again.";
}

bool isCeOfferingsUnavailable(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const CeOfferingsException& e) {
        return e.isUnavailable();
    } catch (...) {
    }
    return false;
}

}  // namespace quorvane
