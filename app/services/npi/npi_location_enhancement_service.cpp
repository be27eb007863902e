#include "app/services/npi/npi_location_enhancement_service.h"

#include <stdexcept>

#include "platform/async/combinators.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

const Json* enhancementData(const Json& data, const char* key) {
    auto it = data.find(key);
    return it == data.end() || it->is_null() ? nullptr : &*it;
}

std::optional<double> coordinateOf(const Json& data, const char* key) {
    const Json* v = enhancementData(data, key);
    if (!v) return std::nullopt;
    if (!v->is_number()) throw std::invalid_argument(key);
    return v->get<double>();
}

std::optional<std::string> enhancementText(const Json& data, const char* key) {
    const Json* v = enhancementData(data, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

bool emptyText(const std::optional<std::string>& v) { return !v || v->empty(); }

NPIPracticeLocation registryFrom(const UserLocationModel& l) {
    return NPIPracticeLocation{l.addressLine1, l.addressLine2, l.city, l.state, l.postalCode, l.practicePhone, false,
                               std::string("LOCATION")};
}

}  // namespace

NPILocationEnhancementService::NPILocationEnhancementService(std::shared_ptr<platform::Vexo> api)
    : places_(std::make_shared<GooglePlacesEnhancementService>(std::move(api))) {}

UserLocationModel NPILocationEnhancementService::applyEnhancement(const UserLocationModel& location,
                                                                  const Json& data) const {
    UserLocationModel::Changes c;
    if (auto name = enhancementText(data, "google_name"); name && !name->empty() &&
                                                          names_.shouldReplacePracticeName(location.practiceName, *name))
        c.practiceName = name;
    c.googlePlaceId = enhancementText(data, "google_place_id");
    c.latitude = coordinateOf(data, "google_latitude");
    c.longitude = coordinateOf(data, "google_longitude");
    if (emptyText(location.practicePhone)) c.practicePhone = enhancementText(data, "google_phone");
    if (emptyText(location.practiceWebsite)) c.practiceWebsite = enhancementText(data, "google_website");
    return location.copyWith(c);
}

platform::Future<UserLocationModel> NPILocationEnhancementService::enhanceOne(UserLocationModel location,
                                                                              NPIPracticeLocation registry) {
    try {
        auto pending = places_->enhancePracticeLocationFromNPI(std::move(registry));
        auto data = co_await std::move(pending);
        if (!data) co_return location;
        co_return applyEnhancement(location, *data);
    } catch (...) {
        co_return location;
    }
}

platform::Future<std::vector<UserLocationModel>> NPILocationEnhancementService::enhanceUserLocations(
    std::vector<UserLocationModel> locations, std::optional<std::vector<NPIPracticeLocation>> registry) {
    if (locations.empty()) return platform::makeReadyFuture(std::move(locations));
    std::vector<platform::Future<UserLocationModel>> each;
    each.reserve(locations.size());
    for (std::size_t i = 0; i < locations.size(); ++i) {
        const UserLocationModel& l = locations[i];
        if (l.locationType != LocationType::practice) {
            each.push_back(platform::makeReadyFuture(l));
            continue;
        }
        NPIPracticeLocation source = registry && i < registry->size() ? (*registry)[i] : registryFrom(l);
        each.push_back(enhanceOne(l, std::move(source)));
    }
    return platform::allOf(std::move(each));
}

platform::Future<std::map<std::string, Json>> NPILocationEnhancementService::enhanceNPIPracticeLocations(
    std::vector<NPIPracticeLocation> locations) {
    std::map<std::string, Json> out;
    if (locations.empty()) co_return out;
    std::vector<platform::Future<std::optional<Json>>> each;
    each.reserve(locations.size());
    for (const auto& l : locations) each.push_back(places_->enhancePracticeLocationFromNPI(l));
    auto all = platform::allOf(std::move(each));
    auto results = co_await std::move(all);
    for (std::size_t i = 0; i < results.size(); ++i)
        if (results[i]) out[locations[i].formattedAddress()] = *results[i];
    co_return out;
}

}  // namespace quorvane
