#include "devserver/areas/product_events/events_api.h"

#include <string>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

// 1 to 64 ASCII letters, digits or underscores: what the client lets out.
bool isSafeWord(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    for (unsigned char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Empty when the event is acceptable, else why not.
std::string problemWith(const Json& event) {
    if (!event.is_object()) return "Each event must be a JSON object.";
    for (const auto& [key, value] : event.items()) {
        if (key != "name" && key != "props") return "An event has only a name and props.";
    }
    auto name = event.find("name");
    if (name == event.end() || !name->is_string() || !isSafeWord(name->get_ref<const std::string&>()))
        return "Each event needs a name of 1 to 64 letters, digits or underscores.";
    auto props = event.find("props");
    if (props == event.end()) return {};
    if (!props->is_object()) return "The props of an event must be a JSON object.";
    if (props->size() > EventsApi::kMaxProps) return "An event may carry at most 64 props.";
    for (const auto& [key, value] : props->items()) {
        if (!isSafeWord(key)) return "Prop names are 1 to 64 letters, digits or underscores.";
        bool ok = value.is_boolean() || value.is_number_integer() ||
                  (value.is_string() && isSafeWord(value.get_ref<const std::string&>()));
        if (!ok) return "Prop values are integers, booleans or 1 to 64 letters, digits or underscores.";
    }
    return {};
}

}  // namespace

void EventsApi::addRoutes(Router& router) {
    router.add("POST", "/api/events", Access::member(), [](ApiRequest& request) { return receive(request); });
}

ApiReply EventsApi::receive(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto events = body->find("events");
    if (events == body->end() || !events->is_array() || events->empty() || events->size() > kMaxEvents)
        return invalidRequest("The body needs \"events\": a list of 1 to 100 events.");
    for (const Json& event : *events) {
        std::string problem = problemWith(event);
        if (!problem.empty()) return invalidRequest(problem);
    }
    return jsonReply({{"accepted", events->size()}});
}

}  // namespace quorvane::devserver
