#include "app/services/product_events/product_events_client.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <vector>

#include "app/api/grpc_remote_flags.h"
#include "app/services/grpc/dispatch/grpc_stats_observer.h"
#include "platform/http/vexo.h"

namespace quorvane {

using json = nlohmann::ordered_json;

namespace {

using KeySet = std::set<std::string>;

// Event names and the property keys each may carry.
const std::map<std::string, KeySet>& allowedEvents() {
    static const std::map<std::string, KeySet> events{
        {"signup_started", {}},
        {"app_opened", {}},
        {"onboarding_step_completed", {"step"}},
        {"onboarding_step_skipped", {"step"}},
        {"about_you_card", {"action"}},
        {"reengage_shown", {}},
        {"reengage_completed", {}},
        {"reengage_skipped", {"step"}},
        {"suggestion_followed", {"reason", "surface"}},
        {"people_suggestions_shown", {"count"}},
        {"people_suggestions_dismissed", {}},
        {"first_week_checklist_shown", {"done"}},
        {"first_week_checklist_item_tapped", {"item"}},
        {"first_week_checklist_dismissed", {}},
        {"network_discoverable_enabled", {"surface"}},
        {"pms_handoff_tapped", {"source"}},
        {"map_viewed", {"view", "layers_on"}},
        {"map_layer_toggled", {"layer", "on"}},
        {"map_pin_tapped", {"layer", "kind"}},
        {"map_action_tapped", {"layer", "action"}},
        {"map_empty_shown", {"reason"}},
        {"map_view_switched", {"to"}},
        {"certificate_add_started", {"source"}},
        {"certificate_extracted", {"source", "confidence_band"}},
        {"certificate_added", {"source", "method"}},
        {"this_week_viewed", {"rows"}},
        {"this_week_row_tapped", {"row"}},
        {kGrpcCallStatsEvent, KeySet(kGrpcCallStatsPropKeys.begin(), kGrpcCallStatsPropKeys.end())},
    };
    return events;
}

bool isSafeText(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    for (unsigned char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool resolveProductEventsEnabled(const RemoteFlags& flags) { return flags.switchOn("product_events"); }

bool isSafeEventValue(const json& value) {
    if (value.is_boolean() || value.is_number_integer()) return true;
    return value.is_string() && isSafeText(value.get_ref<const std::string&>());
}

struct ProductEventsClient::Queue {
    std::vector<json> events;
};

ProductEventsClient::ProductEventsClient(std::shared_ptr<platform::Vexo> client, EnabledResolver enabled)
    : client_(std::move(client)),
      enabled_(std::move(enabled)),
      queue_(std::make_unique<Queue>()),
      loop_(&platform::EventLoop::current()) {}

ProductEventsClient::~ProductEventsClient() { timer_.cancel(); }

std::size_t ProductEventsClient::queuedCount() const { return queue_->events.size(); }

void ProductEventsClient::track(const std::string& name) { track(name, json::object()); }

void ProductEventsClient::track(const std::string& name, const json& properties) {
    if (!lifetime_.alive()) return;
    if (!enabled_ || enabled_() == ProductEventsSwitch::off) return;
    const auto& allowed = allowedEvents();
    auto entry = allowed.find(name);
    if (entry == allowed.end()) return;
    if (queue_->events.size() >= kMaxQueued) {
        flush().ignore();
        return;
    }
    json props = json::object();
    if (properties.is_object()) {
        for (const auto& [key, value] : properties.items()) {
            if (entry->second.count(key) && isSafeEventValue(value)) props[key] = value;
        }
    }
    json event = json::object();
    event["name"] = name;
    if (!props.empty()) event["props"] = std::move(props);
    queue_->events.push_back(std::move(event));
    if (queue_->events.size() >= kMaxQueued)
        flush().ignore();
    else if (!timer_.isActive())
        startTimer();
}

void ProductEventsClient::startTimer() {
    std::weak_ptr<ProductEventsClient> weak = weak_from_this();
    timer_ = loop_->postDelayed(kFlushDelay, [weak]() {
        if (auto self = weak.lock()) self->flush().ignore();
    });
}

platform::Future<void> ProductEventsClient::flush() {
    timer_.cancel();
    timer_ = platform::TimerHandle();
    if (!lifetime_.alive() || queue_->events.empty()) return platform::makeReadyFuture();
    ProductEventsSwitch state = enabled_ ? enabled_() : ProductEventsSwitch::off;
    if (state == ProductEventsSwitch::unknown) {
        startTimer();
        return platform::makeReadyFuture();
    }
    // Taken before the request, so events tracked meanwhile form a new batch.
    std::vector<json> events = std::move(queue_->events);
    queue_->events.clear();
    if (state == ProductEventsSwitch::off || !client_) return platform::makeReadyFuture();
    json body = json::object();
    body["events"] = json::array();
    for (auto& event : events) body["events"].push_back(std::move(event));
    platform::Future<platform::Response> sent;
    try {
        sent = client_->post("/api/events", body);
    } catch (...) {
        return platform::makeReadyFuture();
    }
    // A failed batch is not queued again.
    return sent.then([](const platform::Response&) {}).catchError([](std::exception_ptr) {});
}

void ProductEventsClient::dispose() {
    lifetime_.end();
    timer_.cancel();
}

}  // namespace quorvane
