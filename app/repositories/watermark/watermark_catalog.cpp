#include "app/repositories/watermark/watermark_catalog.h"

#include <nlohmann/json.hpp>

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> markText(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::vector<WatermarkAsset> WatermarkCatalog::approvableSpaceMarks() const {
    std::vector<WatermarkAsset> out;
    for (const WatermarkAsset& m : marks)
        if (m.canApprove) out.push_back(m);
    return out;
}

WatermarkCatalog WatermarkCatalog::fromJson(const Json& json) {
    WatermarkCatalog catalog;
    const Json* list = &json;
    if (list->is_object()) {
        const Json* holder = list;
        if (auto data = holder->find("data"); data != holder->end()) holder = &*data;
        if (holder->is_object()) {
            auto marks = holder->find("marks");
            list = marks == holder->end() ? nullptr : &*marks;
        } else {
            list = holder;
        }
    }
    if (list == nullptr || !list->is_array()) return catalog;
    for (const Json& entry : *list) {
        if (!entry.is_object()) continue;
        WatermarkAsset m;
        m.id = markText(entry, "id").value_or("");
        if (m.id.empty()) continue;
        m.name = markText(entry, "name").value_or("");
        m.spaceId = markText(entry, "spaceId");
        m.ownerId = markText(entry, "ownerId");
        if (auto it = entry.find("approvedForMembers"); it != entry.end() && it->is_boolean())
            m.approvedForMembers = it->get<bool>();
        if (auto it = entry.find("canApprove"); it != entry.end() && it->is_boolean()) m.canApprove = it->get<bool>();
        catalog.marks.push_back(std::move(m));
    }
    return catalog;
}

}  // namespace quorvane
