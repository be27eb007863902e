#pragma once
// One tapped push notification as the push channel delivers it: the
// notification's id and its payload, either of which may be missing.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvane {

struct PushTap {
    std::optional<std::string> nid;           // never empty
    std::optional<nlohmann::ordered_json> data;  // a map from text keys

    // A map with "nid" and "data" (a map or its JSON text); none when it
    // carries neither an id nor data.
    static std::optional<PushTap> fromChannel(const nlohmann::ordered_json& value);
    // A map (keys as text), or the JSON text of one; none otherwise.
    static std::optional<nlohmann::ordered_json> coerceData(const nlohmann::ordered_json& value);
};

}  // namespace quorvane
