#include "platform/genui/a2ui_messages.h"

namespace platform::genui {

namespace {

std::optional<std::string> textAt(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::optional<A2uiMessage> parseA2uiMessage(const Json& object) {
    if (!object.is_object() || textAt(object, "version") != std::string(kA2uiVersion)) return std::nullopt;
    auto body = [&](const char* key) -> const Json* {
        auto it = object.find(key);
        return it != object.end() && it->is_object() ? &*it : nullptr;
    };
    if (const Json* b = body("createSurface")) {
        auto surface = textAt(*b, "surfaceId");
        auto catalog = textAt(*b, "catalogId");
        if (surface && catalog && !surface->empty()) return CreateSurface{*surface, *catalog};
    }
    if (const Json* b = body("updateComponents")) {
        auto surface = textAt(*b, "surfaceId");
        auto components = b->find("components");
        if (surface && !surface->empty() && components != b->end() && components->is_array()) {
            UpdateComponents out{*surface, {}};
            for (const auto& c : *components) out.components.push_back(c);
            return out;
        }
    }
    if (const Json* b = body("updateDataModel")) {
        auto surface = textAt(*b, "surfaceId");
        if (surface && !surface->empty()) {
            UpdateDataModel out{*surface, textAt(*b, "path").value_or("/"), std::nullopt};
            if (auto v = b->find("value"); v != b->end()) out.value = *v;
            return out;
        }
    }
    if (const Json* b = body("deleteSurface")) {
        auto surface = textAt(*b, "surfaceId");
        if (surface && !surface->empty()) return DeleteSurface{*surface};
    }
    return std::nullopt;
}

Json toJson(const A2uiMessage& message) {
    Json out{{"version", kA2uiVersion}};
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, CreateSurface>) {
                out["createSurface"] = Json{{"surfaceId", m.surfaceId}, {"catalogId", m.catalogId}};
            } else if constexpr (std::is_same_v<M, UpdateComponents>) {
                out["updateComponents"] = Json{{"surfaceId", m.surfaceId}, {"components", m.components}};
            } else if constexpr (std::is_same_v<M, UpdateDataModel>) {
                Json b{{"surfaceId", m.surfaceId}, {"path", m.path}};
                if (m.value) b["value"] = *m.value;
                out["updateDataModel"] = std::move(b);
            } else {
                out["deleteSurface"] = Json{{"surfaceId", m.surfaceId}};
            }
        },
        message);
    return out;
}

const std::string& surfaceIdOf(const A2uiMessage& message) {
    return std::visit([](const auto& m) -> const std::string& { return m.surfaceId; }, message);
}

}  // namespace platform::genui
