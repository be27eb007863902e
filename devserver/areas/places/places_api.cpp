#include "devserver/areas/places/places_api.h"

#include <charconv>
#include <thread>

#include "devserver/areas/places/places_gazetteer.h"
#include "devserver/server/access.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kMaxPlacesLatencyMs = 60000;

std::int64_t latencyValue(const std::string& value) {
    std::int64_t ms = -1;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
    if (value.empty() || ec != std::errc() || ptr != value.data() + value.size()) return -1;
    return ms;
}

Json businessHoursText(const GazetteerPlace& p) {
    switch (p.hours) {
        case PlaceHours::weekdays: return Json::array({"Monday-Friday: 8:00 AM - 5:00 PM", "Saturday-Sunday: Closed"});
        case PlaceHours::lunchBreak:
            return Json::array({"Monday-Friday: 8:00 AM - 12:00 PM, 1:00 PM - 5:00 PM", "Saturday-Sunday: Closed"});
        case PlaceHours::aroundTheClock: return Json::array({"Open 24 hours"});
        case PlaceHours::none: break;
    }
    return nullptr;
}

}  // namespace

std::vector<AreaSetting> PlacesApi::settings() {
    auto check = [](const std::string& value) -> std::string {
        const std::int64_t ms = latencyValue(value);
        return ms < 0 || ms > kMaxPlacesLatencyMs ? "the places latency is a number of milliseconds from 0 to 60000"
                                                  : "";
    };
    return {
        {"places-latency", "QUORVANE_DEVSERVER_PLACES_LATENCY", "0",
         "MS    every place answer waits that long first (default 0)", check},
        {"places-latency-match", "QUORVANE_DEVSERVER_PLACES_LATENCY_MATCH", "",
         "TEXT  only answers whose query or address holds TEXT wait (default: all)", nullptr},
    };
}

PlacesApi::PlacesApi(AreaContext& context)
    : latency_(std::max<std::int64_t>(0, latencyValue(context.settings.value("places-latency", "0")))),
      latencyMatch_(platform::asciiLower(context.settings.value("places-latency-match", ""))) {}

void PlacesApi::addRoutes(Router& router) {
    router.add("GET", "/locations/google/places", Access::member(), [this](ApiRequest& r) { return places(r); });
    router.addOutsideLock("POST", "/public/locations/google/enhance-practice", Access::open(),
                          [this](ApiRequest& r) { return enhancePractice(r); });
    router.add("GET", "/api/places/hours", Access::member(), [this](ApiRequest& r) { return hours(r); });
}

void PlacesApi::wait(const std::string& subject) const {
    if (latency_.count() == 0) return;
    if (!latencyMatch_.empty() && platform::asciiLower(subject).find(latencyMatch_) == std::string::npos) return;
    std::this_thread::sleep_for(latency_);
}

// Statuses ride in the body with 200, as the place service answers them.
ApiReply PlacesApi::places(const ApiRequest& request) const {
    const auto input = request.queryValue("input");
    const auto placeId = request.queryValue("place_id");
    if (placeId) {
        wait(*placeId);
        if (placeId->empty()) return jsonReply(Json{{"status", "INVALID_REQUEST"}, {"result", nullptr}});
        const GazetteerPlace* place = placeById(*placeId);
        if (!place) return jsonReply(Json{{"status", "NOT_FOUND"}, {"result", nullptr}});
        return jsonReply(Json{{"status", "OK"}, {"result", detailsOf(*place)}});
    }
    if (!input || input->find_first_not_of(" ,") == std::string::npos)
        return jsonReply(Json{{"status", "INVALID_REQUEST"}, {"predictions", Json::array()}});
    wait(*input);
    Json predictions = Json::array();
    for (const GazetteerPlace* p : placesMatching(*input)) predictions.push_back(predictionOf(*p));
    const char* status = predictions.empty() ? "ZERO_RESULTS" : "OK";
    return jsonReply(Json{{"status", status}, {"predictions", std::move(predictions)}});
}

ApiReply PlacesApi::enhancePractice(const ApiRequest& request) const {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string address = fields.requiredText("address", 500);
    (void)fields.text("practiceType", 64);
    (void)fields.text("providerName", 200);
    if (!fields.ok()) return fields.refusal();
    wait(address);
    const GazetteerPlace* p = placeAtAddress(address);
    if (!p || p->hours == PlaceHours::none)
        return jsonReply(Json{{"success", true}, {"enhanced", false}, {"reason", "no_practice_found"}});
    return jsonReply(Json{{"success", true},
                          {"enhanced", true},
                          {"practiceName", p->name},
                          {"formattedAddress", p->formattedAddress()},
                          {"placeId", p->placeId},
                          {"confidence", "high"},
                          {"phone", p->phone},
                          {"website", p->website},
                          {"latitude", p->lat},
                          {"longitude", p->lng},
                          {"rating", 4.8},
                          {"reviewsCount", 112},
                          {"businessHours", businessHoursText(*p)}});
}

ApiReply PlacesApi::hours(const ApiRequest& request) const {
    const std::string placeId = request.queryValue("place_id").value_or("");
    if (placeId.empty()) return invalidField("place_id", "place_id is required.");
    wait(placeId);
    const GazetteerPlace* p = placeById(placeId);
    if (!p) return jsonReply(Json{{"success", false}, {"error", "not_found"}});
    return jsonReply(Json{{"success", true}, {"data", {{"place_id", p->placeId}, {"periods", periodsOf(*p)}}}});
}

}  // namespace quorvane::devserver
