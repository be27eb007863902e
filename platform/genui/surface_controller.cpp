#include "platform/genui/surface_controller.h"

#include <algorithm>

#include "platform/genui/json_schema.h"

namespace platform::genui {

namespace {

std::vector<std::string> pathKeys(const std::string& path) {
    std::vector<std::string> keys;
    std::string current;
    for (char c : path) {
        if (c == '/' || c == '.') {
            if (!current.empty()) keys.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) keys.push_back(std::move(current));
    return keys;
}

}  // namespace

std::optional<Json> DataContext::read(const std::string& path) const {
    const Json* at = &model_;
    for (const auto& key : pathKeys(path)) {
        if (!at->is_object()) return std::nullopt;
        auto it = at->find(key);
        if (it == at->end()) return std::nullopt;
        at = &*it;
    }
    return *at;
}

void DataContext::write(const std::string& path, Json value) {
    const auto keys = pathKeys(path);
    if (keys.empty()) {
        model_ = value.is_object() ? std::move(value) : Json::object();
        return;
    }
    Json* at = &model_;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (!at->is_object()) *at = Json::object();
        at = &(*at)[keys[i]];
    }
    if (!at->is_object()) *at = Json::object();
    (*at)[keys.back()] = std::move(value);
}

void DataContext::remove(const std::string& path) {
    const auto keys = pathKeys(path);
    if (keys.empty()) {
        model_ = Json::object();
        return;
    }
    Json* at = &model_;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (!at->is_object() || !at->contains(keys[i])) return;
        at = &(*at)[keys[i]];
    }
    if (at->is_object()) at->erase(keys.back());
}

SurfaceController::SurfaceController(std::vector<Catalog> catalogs, Clock clock)
    : catalogs_(std::move(catalogs)), clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

const SurfaceController::Surface* SurfaceController::surface(const std::string& id) const {
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
}

const Catalog* SurfaceController::catalog(const std::string& catalogId) const {
    for (const auto& c : catalogs_)
        if (c.id == catalogId) return &c;
    return nullptr;
}

const Catalog* SurfaceController::catalogOf(const std::string& surfaceId) const {
    const Surface* s = surface(surfaceId);
    return s ? catalog(s->catalogId) : nullptr;
}

void SurfaceController::emit(SurfaceEvent event) {
    if (listener_) listener_(event);
}

void SurfaceController::reportError(SurfaceError error) {
    const std::string id = error.surfaceId;
    emit(SurfaceEvent{SurfaceEvent::Kind::error, id, std::move(error)});
}

void SurfaceController::apply(const A2uiMessage& message) {
    const auto now = clock_();
    std::erase_if(pending_, [&](const Pending& p) { return now - p.at > kHoldPending; });
    if (const auto* create = std::get_if<CreateSurface>(&message)) {
        if (!catalog(create->catalogId)) {
            reportError({"RUNTIME_ERROR", create->surfaceId, std::nullopt, std::nullopt, std::nullopt,
                         "The surface names a catalog this client does not have."});
            return;
        }
        auto [it, added] = surfaces_.try_emplace(create->surfaceId);
        it->second.catalogId = create->catalogId;
        if (added) emit({SurfaceEvent::Kind::surfaceAdded, create->surfaceId, std::nullopt});
        // Updates that came first, in the order they came.
        std::vector<Pending> waiting;
        for (auto p = pending_.begin(); p != pending_.end();) {
            if (surfaceIdOf(p->message) == create->surfaceId) {
                waiting.push_back(std::move(*p));
                p = pending_.erase(p);
            } else {
                ++p;
            }
        }
        for (const auto& p : waiting) applyToExisting(p.message);
        if (!added) emit({SurfaceEvent::Kind::componentsUpdated, create->surfaceId, std::nullopt});
        return;
    }
    const std::string& id = surfaceIdOf(message);
    if (!surfaces_.contains(id)) {
        if (std::holds_alternative<DeleteSurface>(message)) {
            std::erase_if(pending_, [&](const Pending& p) { return surfaceIdOf(p.message) == id; });
            return;
        }
        pending_.push_back({message, now});
        return;
    }
    applyToExisting(message);
}

void SurfaceController::applyToExisting(const A2uiMessage& message) {
    const std::string id = surfaceIdOf(message);
    Surface& s = surfaces_.at(id);
    if (const auto* update = std::get_if<UpdateComponents>(&message)) {
        const Catalog* cat = catalog(s.catalogId);
        for (std::size_t i = 0; i < update->components.size(); ++i) {
            const Json& c = update->components[i];
            const std::string path = "/updateComponents/components/" + std::to_string(i);
            if (!c.is_object() || !c.contains("id") || !c["id"].is_string() || c["id"].get<std::string>().empty() ||
                !c.contains("component") || !c["component"].is_string()) {
                reportError({"VALIDATION_FAILED", id, path, std::nullopt, std::nullopt,
                             "A component needs a text id and a text component name."});
                continue;
            }
            const std::string cid = c["id"].get<std::string>();
            const std::string name = c["component"].get<std::string>();
            if (!s.components.contains(cid)) s.order.push_back(cid);
            s.components[cid] = c;
            const CatalogItem* item = cat ? cat->find(name) : nullptr;
            if (!item) continue;  // reported when the surface is drawn
            Json properties = c;
            properties.erase("id");
            properties.erase("component");
            if (auto v = validateSchema(item->dataSchema, properties))
                reportError({"VALIDATION_FAILED", id, path + v->path, cid, name, "The component's data " + v->message + "."});
        }
        ++s.version;
        emit({SurfaceEvent::Kind::componentsUpdated, id, std::nullopt});
        return;
    }
    if (const auto* data = std::get_if<UpdateDataModel>(&message)) {
        if (data->value)
            s.data->write(data->path, *data->value);
        else
            s.data->remove(data->path);
        emit({SurfaceEvent::Kind::componentsUpdated, id, std::nullopt});
        return;
    }
    if (std::holds_alternative<DeleteSurface>(message)) {
        surfaces_.erase(id);
        emit({SurfaceEvent::Kind::surfaceRemoved, id, std::nullopt});
    }
}

}  // namespace platform::genui
