#include "app/services/push/push_tap.h"

namespace quorvane {

std::optional<nlohmann::ordered_json> PushTap::coerceData(const nlohmann::ordered_json& value) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text.empty()) return std::nullopt;
        auto decoded = nlohmann::ordered_json::parse(text, nullptr, false);
        if (decoded.is_discarded()) return std::nullopt;
        return decoded.is_object() ? std::optional<nlohmann::ordered_json>(decoded) : std::nullopt;
    }
    // JSON object keys are text already.
    if (value.is_object()) return value;
    return std::nullopt;
}

std::optional<PushTap> PushTap::fromChannel(const nlohmann::ordered_json& value) {
    if (!value.is_object()) return std::nullopt;
    std::optional<std::string> nid;
    if (auto it = value.find("nid"); it != value.end() && !it->is_null()) {
        nid = it->is_string() ? it->get<std::string>() : it->dump();
        if (nid->empty()) nid.reset();
    }
    std::optional<nlohmann::ordered_json> data;
    if (auto it = value.find("data"); it != value.end()) data = coerceData(*it);
    if (!nid && !data) return std::nullopt;
    return PushTap{nid, data};
}

}  // namespace quorvane
