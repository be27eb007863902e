#include "app/views/schedule/providers/schedule_pattern_notifier.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "platform/http/vexo.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

bool succeeded(const platform::Response& response) {
    const Json* body = response.data.json();
    if (body == nullptr || !body->is_object()) return false;
    auto success = body->find("success");
    return success != body->end() && success->is_boolean() && success->get<bool>();
}

// Reloads the membership's patterns, unless the member who wrote them has
// since signed out.
void reloadPatterns(const platform::Ref& ref, const SchedulePatternsKey& key) {
    if (ref.mounted()) platform::invalidate(ref.container(), schedulePatternsProvider(key));
}

platform::Future<std::string> sendCreate(std::shared_ptr<platform::Vexo> api, platform::Ref ref, SchedulePatternsKey key,
                                         SchedulePatternModel pattern) {
    std::string path = membershipSchedulePath(key.userId, key.membershipId, "schedule-patterns");
    auto sending = api->post(std::move(path), pattern.toJson());
    platform::Response response = co_await std::move(sending);
    // Any 2xx that says it stored the pattern and names it: a stored pattern
    // reported as failed would be sent again as a duplicate.
    const Json* body = response.data.json();
    const bool stored = response.statusCode >= 200 && response.statusCode < 300 && succeeded(response) &&
                        body->contains("data") && (*body)["data"].is_object() &&
                        (*body)["data"].contains("id") && (*body)["data"]["id"].is_string();
    if (!stored) throw std::runtime_error("Failed to create schedule pattern");
    std::string id = (*body)["data"]["id"].get<std::string>();
    reloadPatterns(ref, key);
    co_return id;
}

platform::Future<void> sendUpdate(std::shared_ptr<platform::Vexo> api, platform::Ref ref, SchedulePatternsKey key,
                                  SchedulePatternModel pattern) {
    if (pattern.id.empty()) throw std::invalid_argument("a pattern to update needs its id");
    std::string path =
        membershipSchedulePath(key.userId, key.membershipId, "schedule-patterns", Endpoints::seg(pattern.id));
    auto sending = api->put(std::move(path), pattern.toJson());
    platform::Response response = co_await std::move(sending);
    if (response.statusCode != 200 || !succeeded(response)) throw std::runtime_error("Failed to update schedule pattern");
    reloadPatterns(ref, key);
}

}  // namespace

platform::Future<std::monostate> SchedulePatternNotifier::build() {
    return platform::Future<std::monostate>::ready(std::monostate{});
}

platform::Future<std::string> SchedulePatternNotifier::createPattern(std::string userId, std::string membershipId,
                                                                     SchedulePatternModel pattern) {
    std::shared_ptr<platform::Vexo> api = ref().read(vexoInstanceProvider(std::nullopt));
    return sendCreate(std::move(api), ref(), SchedulePatternsKey{std::move(userId), std::move(membershipId)},
                      std::move(pattern));
}

platform::Future<void> SchedulePatternNotifier::updatePattern(std::string userId, std::string membershipId,
                                                              SchedulePatternModel pattern) {
    std::shared_ptr<platform::Vexo> api = ref().read(vexoInstanceProvider(std::nullopt));
    return sendUpdate(std::move(api), ref(), SchedulePatternsKey{std::move(userId), std::move(membershipId)},
                      std::move(pattern));
}

const platform::AsyncNotifierProvider<SchedulePatternNotifier> schedulePatternProvider("schedulePatternProvider");

}  // namespace quorvane
