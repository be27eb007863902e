#pragma once
// The profile offers of a verified NPI: name, address, phone, practice
// name and position, and a user location per registry address. Never
// fails: an unknown number gives no offers, an internal error an invalid set.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/models/location/user_location_model.h"
#include "app/services/npi/npi_provider_info.h"
#include "platform/async/future.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class NPIValidationService;
class NPILocationService;

// A suggested value: none, a text, a location, or the list of locations.
using SuggestionValue = std::variant<std::monostate, std::string, UserLocationModel, std::vector<UserLocationModel>>;

struct NPIFieldSuggestions {
    // In the order the keys were put in.
    std::vector<std::pair<std::string, SuggestionValue>> suggestions;
    nlohmann::ordered_json metadata = nlohmann::ordered_json::object();
    bool isValid = true;
    std::optional<std::string> errorMessage;

    const SuggestionValue* find(const std::string& key) const;
    // Replaces the value of a key, or adds it at the end.
    void set(const std::string& key, SuggestionValue value);
    bool hasSuggestions() const;
    // The non-empty texts, in order; locations are left out.
    std::vector<std::pair<std::string, std::string>> nonEmptySuggestions() const;
    nlohmann::ordered_json toJson() const;
};

class NPIAutoPopulationService {
public:
    explicit NPIAutoPopulationService(std::shared_ptr<platform::Vexo> backendVexo = nullptr);
    ~NPIAutoPopulationService();

    platform::Future<NPIFieldSuggestions> generateSuggestions(std::string npi);
    std::vector<UserLocationModel> getAllLocationModels(const NPIProviderInfo& provider,
                                                        const std::optional<std::string>& practiceName) const;

    // Built from what the provider record already holds.
    NPIFieldSuggestions suggestionsFor(const NPIProviderInfo& provider);
    static std::optional<std::string> generatePracticeName(const NPIProviderInfo& provider);
    static std::optional<UserLocationModel> createLocationModelFromNPI(const NPIPracticeLocation& address,
                                                                       const std::optional<std::string>& name,
                                                                       LocationType type = LocationType::practice,
                                                                       bool isPrimary = false);

private:
    std::shared_ptr<NPIValidationService> validation_;
    std::shared_ptr<NPILocationService> locations_;
};

// The first primary address, else the first, else none.
const NPIPracticeLocation* getPrimaryLocation(const NPIProviderInfo& provider);

}  // namespace quorvane
