#pragma once
// The CE offerings of a space in the container: the client, a space's
// offerings, one offering, who can be ticked as an attendee and the type of
// the space's owner organization; the texts a failure turns into.
#include <compare>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_model.h"
#include "app/models/space/enriched_space_member.h"
#include "app/repositories/credentials/ce_offerings_api.h"
#include "platform/state/provider_types.h"

namespace quorvane {

struct CeOfferingKey {
    std::string spaceId;
    std::string offeringId;
    friend auto operator<=>(const CeOfferingKey&, const CeOfferingKey&) = default;
};
std::string toProviderArgText(const CeOfferingKey& key);

extern const platform::Provider<std::shared_ptr<CeOfferingsApi>> ceOfferingsApiProvider;
extern const platform::FutureProviderFamily<std::vector<CeOffering>, std::string> ceOfferingsProvider;
extern const platform::FutureProviderFamily<CeOffering, CeOfferingKey> ceOfferingProvider;
// The space's enriched members, reloading whenever they do.
extern const platform::FutureProviderFamily<std::vector<EnrichedSpaceMember>, std::string> ceAttendeeCandidatesProvider;
// None without an id, while the organization loads, or when it failed.
extern const platform::ProviderFamily<std::optional<OrganizationType>, std::optional<std::string>>
    ceOwnerOrgTypeProvider;

// The CE error's userMessage, else "Something went wrong. Please try again.".
std::string ceOfferingsErrorMessage(const std::exception_ptr& error);
bool isCeOfferingsUnavailable(const std::exception_ptr& error);

}  // namespace quorvane
