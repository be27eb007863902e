#pragma once
// The four A2UI v0.9 messages that build and change surfaces, read from and
// written to their wire objects:
//   {"version": "v0.9", "createSurface": {"surfaceId", "catalogId"}}
//   {"version": "v0.9", "updateComponents": {"surfaceId", "components": [{"id", "component", ...}]}}
//   {"version": "v0.9", "updateDataModel": {"surfaceId", "path", "value"}}
//   {"version": "v0.9", "deleteSurface": {"surfaceId"}}
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::genui {

using Json = nlohmann::ordered_json;

inline constexpr const char* kA2uiVersion = "v0.9";

struct CreateSurface {
    std::string surfaceId;
    std::string catalogId;
};
struct UpdateComponents {
    std::string surfaceId;
    std::vector<Json> components;  // each {id, component, ...properties}, as sent
};
struct UpdateDataModel {
    std::string surfaceId;
    std::string path;
    std::optional<Json> value;  // none removes what the path holds
};
struct DeleteSurface {
    std::string surfaceId;
};

using A2uiMessage = std::variant<CreateSurface, UpdateComponents, UpdateDataModel, DeleteSurface>;

// None for anything but one of the four messages of this version.
std::optional<A2uiMessage> parseA2uiMessage(const Json& object);
Json toJson(const A2uiMessage& message);
const std::string& surfaceIdOf(const A2uiMessage& message);

}  // namespace platform::genui
