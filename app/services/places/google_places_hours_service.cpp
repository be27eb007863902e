#include "app/services/places/google_places_hours_service.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>

#include "app/api/vexo_instance.h"
#include "platform/async/combinators.h"
#include "platform/http/vexo.h"
#include "platform/state/providers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

std::string twoDigits(std::int64_t n) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(n));
    return buf;
}

const Json& hoursObject(const Json& v, const char* what) {
    if (!v.is_object()) throw std::invalid_argument(what);
    return v;
}

}  // namespace

GooglePlacesHoursService::GooglePlacesHoursService(std::shared_ptr<platform::Vexo> api) : api_(std::move(api)) {}

std::optional<std::string> GooglePlacesHoursService::timeOf(const Json& point) {
    auto hour = point.find("hour");
    if (hour != point.end() && hour->is_number_integer()) {
        auto minute = point.find("minute");
        const std::int64_t m = minute != point.end() && minute->is_number_integer() ? minute->get<std::int64_t>() : 0;
        return twoDigits(hour->get<std::int64_t>()) + ":" + twoDigits(m);
    }
    auto time = point.find("time");
    if (time != point.end() && time->is_string() && time->get_ref<const std::string&>().size() == 4) {
        const std::string& t = time->get_ref<const std::string&>();
        return t.substr(0, 2) + ":" + t.substr(2, 2);
    }
    return std::nullopt;
}

std::optional<WorkScheduleModel> GooglePlacesHoursService::scheduleFromPeriods(const Json& periods) {
    if (!periods.is_array() || periods.empty()) return std::nullopt;
    WorkScheduleModel schedule;
    schedule.source = WorkScheduleSource::googlePlaces;
    schedule.isModified = false;
    schedule.isVisible = true;
    for (const Json& period : periods) {
        hoursObject(period, "period");
        auto open = period.find("open");
        if (open == period.end() || open->is_null()) continue;
        hoursObject(*open, "open");
        auto day = open->find("day");
        if (day == open->end() || !day->is_number_integer()) continue;
        const std::int64_t d = day->get<std::int64_t>();
        if (d < 0 || d > 6) continue;
        std::optional<DayScheduleModel>& slot = schedule.days[static_cast<int>(d)];
        auto close = period.find("close");
        if (close == period.end() || close->is_null()) {
            slot = DayScheduleModel{true, true, std::nullopt, std::nullopt};
            continue;
        }
        hoursObject(*close, "close");
        DayScheduleModel next{true, false, timeOf(*open), timeOf(*close)};
        // A midday break: the day opens with its first period and closes
        // with its last.
        if (slot && slot->isOpen && !slot->is24Hours && slot->openTime) next.openTime = slot->openTime;
        if (slot && slot->is24Hours) continue;
        slot = next;
    }
    schedule.lastUpdated = platform::DateTime::fromWallTime(
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
    return schedule;
}

platform::Future<std::optional<WorkScheduleModel>> GooglePlacesHoursService::fetchBusinessHours(std::string placeId) {
    try {
        platform::Options options;
        options.sendTimeout = 10s;
        options.receiveTimeout = 15s;
        auto request = api_->get("/api/places/hours", {{"place_id", {placeId}}}, options);
        auto bounded = platform::timeout(std::move(request), kAbandonAfter);
        auto response = co_await std::move(bounded);
        const Json* answer = response.data.json();
        if (response.statusCode != 200 || answer == nullptr || !answer->is_object()) co_return std::nullopt;
        auto success = answer->find("success");
        if (success == answer->end() || !success->is_boolean() || !success->get<bool>()) co_return std::nullopt;
        auto data = answer->find("data");
        if (data == answer->end() || !data->is_object()) co_return std::nullopt;
        auto periods = data->find("periods");
        if (periods == data->end()) co_return std::nullopt;
        co_return scheduleFromPeriods(*periods);
    } catch (...) {
        co_return std::nullopt;
    }
}

const platform::Provider<std::shared_ptr<GooglePlacesHoursService>> googlePlacesHoursServiceProvider(
    "googlePlacesHoursServiceProvider", [](platform::Ref ref) {
        return std::make_shared<GooglePlacesHoursService>(ref.watch(vexoInstanceProvider(std::nullopt)));
    });

}  // namespace quorvane
