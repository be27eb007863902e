#pragma once
// The backend's practice routes: the search with place suggestions,
// create-or-link of a picked practice, the import of NPI registry
// locations with a role each, and a chain's locations.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/models/practice/practice_search_results.h"
#include "app/services/practice/npi_practice_import.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider_family.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class PracticeServiceException : public std::runtime_error {
public:
    explicit PracticeServiceException(std::string message);
    ~PracticeServiceException() override;
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// The flat practice address of a registry record (NpiProviderInfo's
// practice fields, which the repositories above hand down).
struct NpiRegistryPractice {
    std::optional<std::string> practiceName;
    std::optional<std::string> practiceAddress1;
    std::optional<std::string> practiceAddress2;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> practicePostalCode;
    std::optional<std::string> practicePhone;
    // Street, city and state all non-empty.
    bool hasPracticeLocation() const;
};

class PracticeService {
public:
    explicit PracticeService(std::shared_ptr<platform::Vexo> api);

    // Failures (transport, status, decoding) are reported, then passed on.
    platform::Future<PracticeSearchResults> searchPracticesWithGoogle(std::string query, int limit = 20);
    // The first five known practices; place suggestions are dropped.
    platform::Future<std::vector<PracticeModel>> searchPractices(std::string query);

    struct CreateOrLink {
        std::string googlePlaceId;
        nlohmann::ordered_json practiceData;
        PracticeRelationType relationshipType = PracticeRelationType::associate;
        std::string roleType;
        bool isCurrent = true;
        std::optional<platform::DateTime> startDate;
        std::optional<platform::DateTime> endDate;
    };
    // The practice the backend made or found; no relationship is made.
    platform::Future<PracticeModel> createOrLinkPractice(CreateOrLink request);

    // Fails with PracticeServiceException (the answer's message, "Import
    // failed", the status, or the transport's failure); every failure is
    // reported first.
    platform::Future<NPIPracticeImportResult> importPracticesFromNPIWithRoles(
        std::vector<NPILocationRoleAssignment> assignments);
    // The record's one practice address as an associate; false when the
    // record has none or anything fails. Never reports.
    platform::Future<bool> importPracticeFromNpiRegistry(NpiRegistryPractice info);

    platform::Future<std::vector<PracticeModel>> getChainLocations(std::string parentOrganizationId);

private:
    std::shared_ptr<platform::Vexo> api_;
};

// Over the shared client of the API base; dropped when unwatched.
extern const platform::Provider<std::shared_ptr<PracticeService>> practiceServiceProvider;
// A chain's locations by its parent organization id; a failure is reported
// again here and stays until invalidated. Dropped when unwatched.
extern const platform::FutureProviderFamily<std::vector<PracticeModel>, std::string> practiceChainLocationsProvider;

}  // namespace quorvane
