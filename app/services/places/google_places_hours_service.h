#pragma once
// A place's opening hours, by its place id, as a weekly schedule. Never
// fails: any failure answers nothing, which callers show as "no hours".
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>

#include "app/models/schedule/work_schedule_model.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class GooglePlacesHoursService {
public:
    static constexpr platform::Duration kAbandonAfter = std::chrono::seconds(20);

    explicit GooglePlacesHoursService(std::shared_ptr<platform::Vexo> api);
    platform::Future<std::optional<WorkScheduleModel>> fetchBusinessHours(std::string placeId);

    // The schedule of an hours answer's "periods"; nothing when there are none.
    // A day with several periods opens at its first opening and closes at its
    // last closing. Throws for a period that is not an object.
    static std::optional<WorkScheduleModel> scheduleFromPeriods(const nlohmann::ordered_json& periods);
    // "09:05" from {"hour": 9, "minute": 5}, "08:30" from {"time": "0830"}.
    static std::optional<std::string> timeOf(const nlohmann::ordered_json& point);

private:
    std::shared_ptr<platform::Vexo> api_;
};

// Built on the shared API client; dropped when nothing watches it.
extern const platform::Provider<std::shared_ptr<GooglePlacesHoursService>> googlePlacesHoursServiceProvider;

}  // namespace quorvane
