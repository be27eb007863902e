#include "app/services/npi/npi_location_service.h"

#include <nlohmann/json.hpp>

#include "app/utils/text_formatter.h"
#include "platform/async/combinators.h"
#include "platform/http/vexo.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

const Json* geocodeMember(const Json* object, const char* key) {
    if (object == nullptr || !object->is_object()) return nullptr;
    auto it = object->find(key);
    return it == object->end() || it->is_null() ? nullptr : &*it;
}

}  // namespace

NPILocationService::NPILocationService(std::shared_ptr<platform::Vexo> api) : api_(std::move(api)) {}

platform::Future<std::optional<Json>> NPILocationService::geocodeNPIAddress(std::string address1, std::string city,
                                                                            std::string postalCode, std::string state) {
    try {
        const std::string input = address1 + ", " + city + ", " + state + " " +
                                  TextFormatter::cleanZipCode(postalCode).value_or("");
        auto search = api_->get("/locations/google/places", {{"input", {input}}});
        auto boundedSearch = platform::timeout(std::move(search), kStepLimit);
        auto found = co_await std::move(boundedSearch);
        if (found.statusCode != 200) co_return std::nullopt;
        const Json* predictions = geocodeMember(found.data.json(), "predictions");
        if (!predictions || !predictions->is_array() || predictions->empty()) co_return std::nullopt;
        const Json* placeId = geocodeMember(&predictions->front(), "place_id");
        if (!placeId || !placeId->is_string()) co_return std::nullopt;
        const std::string id = placeId->get<std::string>();
        auto details = api_->get("/locations/google/places", {{"place_id", {id}}});
        auto boundedDetails = platform::timeout(std::move(details), kStepLimit);
        auto place = co_await std::move(boundedDetails);
        if (place.statusCode != 200) co_return std::nullopt;
        const Json* result = geocodeMember(place.data.json(), "result");
        if (!result || !result->is_object()) co_return std::nullopt;
        const Json* location = geocodeMember(geocodeMember(result, "geometry"), "location");
        const Json* lat = geocodeMember(location, "lat");
        const Json* lng = geocodeMember(location, "lng");
        if (!lat || !lng || !lat->is_number() || !lng->is_number()) co_return std::nullopt;
        auto copied = [&](const char* key) {
            const Json* v = geocodeMember(result, key);
            return v ? *v : Json(nullptr);
        };
        co_return Json{{"place_id", id},
                       {"latitude", lat->get<double>()},
                       {"longitude", lng->get<double>()},
                       {"formatted_address", copied("formatted_address")},
                       {"name", copied("name")},
                       {"address_components", copied("address_components")}};
    } catch (...) {
        co_return std::nullopt;
    }
}

}  // namespace quorvane
