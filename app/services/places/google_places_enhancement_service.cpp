#include "app/services/places/google_places_enhancement_service.h"

#include "platform/async/combinators.h"
#include "platform/http/vexo.h"
#include "platform/time/date_time.h"

namespace quorvane {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

const Json* enhancementValue(const Json& answer, const char* key) {
    auto it = answer.find(key);
    return it == answer.end() || it->is_null() ? nullptr : &*it;
}

bool enhancementTrue(const Json& answer, const char* key) {
    const Json* v = enhancementValue(answer, key);
    return v && v->is_boolean() && v->get<bool>();
}

std::string textFormOf(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

}  // namespace

GooglePlacesEnhancementService::GooglePlacesEnhancementService(std::shared_ptr<platform::Vexo> api)
    : api_(std::move(api)) {}

std::optional<Json> GooglePlacesEnhancementService::resultFrom(const Json& answer) {
    if (!answer.is_object() || !enhancementTrue(answer, "success") || !enhancementTrue(answer, "enhanced"))
        return std::nullopt;
    auto copy = [&](const char* key) {
        const Json* v = enhancementValue(answer, key);
        return v ? *v : Json(nullptr);
    };
    Json out = Json::object();
    out["google_name"] = copy("practiceName");
    out["google_formatted_address"] = copy("formattedAddress");
    out["google_place_id"] = copy("placeId");
    out["google_confidence"] = copy("confidence");
    if (const Json* v = enhancementValue(answer, "phone"); v && !textFormOf(*v).empty()) out["google_phone"] = *v;
    if (const Json* v = enhancementValue(answer, "website"); v && !textFormOf(*v).empty()) out["google_website"] = *v;
    const std::pair<const char*, const char*> present[] = {{"latitude", "google_latitude"},
                                                           {"longitude", "google_longitude"},
                                                           {"rating", "google_rating"},
                                                           {"reviewsCount", "google_reviews_count"},
                                                           {"businessHours", "google_business_hours"}};
    for (const auto& [from, to] : present)
        if (const Json* v = enhancementValue(answer, from)) out[to] = *v;
    out["enhancement_source"] = "google_places";
    out["enhanced_at"] = platform::DateTime::fromWallTime(
                             std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()))
                             .toIso8601();
    return out;
}

platform::Future<std::optional<Json>> GooglePlacesEnhancementService::enhancePracticeLocationFromNPI(
    NPIPracticeLocation location) {
    if (!location.address1 || !location.city || !location.state || !location.postalCode) co_return std::nullopt;
    try {
        platform::Options options;
        options.sendTimeout = 10s;
        options.receiveTimeout = 15s;
        Json body{{"address", location.formattedAddress()}, {"practiceType", "dental"}, {"providerName", nullptr}};
        auto request = api_->post("/public/locations/google/enhance-practice", platform::RequestData::json(body), {},
                                  options);
        auto bounded = platform::timeout(std::move(request), kAbandonAfter);
        auto response = co_await std::move(bounded);
        if (response.statusCode != 200) co_return std::nullopt;
        const Json* answer = response.data.json();
        if (answer == nullptr) co_return std::nullopt;
        co_return resultFrom(*answer);
    } catch (...) {
        co_return std::nullopt;
    }
}

}  // namespace quorvane
