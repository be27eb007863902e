#pragma once
// The surfaces of one conversation: applies A2UI messages, keeps each
// surface's components by id and its data model by path, and checks every
// component against its catalog's schema. Updates for a surface that does
// not exist yet are held for a minute and applied when it is created.
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/genui/a2ui_messages.h"
#include "platform/genui/catalog.h"

namespace platform::genui {

// A surface's data model, read and written by path ("/a/b" or "a.b").
class DataContext {
public:
    const Json& root() const { return model_; }
    std::optional<Json> read(const std::string& path) const;
    void write(const std::string& path, Json value);
    void remove(const std::string& path);

private:
    Json model_ = Json::object();
};

struct SurfaceError {
    std::string code;  // "VALIDATION_FAILED" or "RUNTIME_ERROR"
    std::string surfaceId;
    std::optional<std::string> path;
    std::optional<std::string> componentId;
    std::optional<std::string> componentName;
    std::string message;
};

struct SurfaceEvent {
    enum class Kind { surfaceAdded, componentsUpdated, surfaceRemoved, error };
    Kind kind;
    std::string surfaceId;
    std::optional<SurfaceError> error;
};

class SurfaceController {
public:
    struct Surface {
        std::string catalogId;
        std::vector<std::string> order;        // component ids, first arrival first
        std::map<std::string, Json> components;  // id → {id, component, ...}
        std::shared_ptr<DataContext> data = std::make_shared<DataContext>();
        std::size_t version = 0;               // counts component updates
    };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kHoldPending{60};

    explicit SurfaceController(std::vector<Catalog> catalogs, Clock clock = {});

    void apply(const A2uiMessage& message);
    void setListener(std::function<void(const SurfaceEvent&)> listener) { listener_ = std::move(listener); }
    // A failure met while drawing a surface.
    void reportError(SurfaceError error);

    const Surface* surface(const std::string& id) const;
    const Catalog* catalogOf(const std::string& surfaceId) const;
    const Catalog* catalog(const std::string& catalogId) const;

private:
    void emit(SurfaceEvent event);
    void applyToExisting(const A2uiMessage& message);

    std::vector<Catalog> catalogs_;
    Clock clock_;
    std::map<std::string, Surface> surfaces_;
    struct Pending {
        A2uiMessage message;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Pending> pending_;
    std::function<void(const SurfaceEvent&)> listener_;
};

}  // namespace platform::genui
