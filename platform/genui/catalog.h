#pragma once
// A catalog of components a surface may be drawn from: its identifier and
// its items (a component name, the JSON schema of its properties and the
// builder of its view).
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace platform::genui {

using Json = nlohmann::ordered_json;

class DataContext;

// What a builder is handed for one component of one surface.
struct ComponentContext {
    const Json& data;  // the component's properties as sent
    std::string id;
    std::string type;
    std::string surfaceId;
    std::function<Gtk::Widget*(const std::string& childId)> buildChild;
    // A member's action: its name and its context object.
    std::function<void(const std::string& name, Json context)> dispatchEvent;
    DataContext& dataContext;
    std::function<const Json*(const std::string& componentId)> getComponent;
    std::function<void(const std::string& message)> reportError;
};

using ComponentBuilder = std::function<Gtk::Widget*(ComponentContext& context)>;

struct CatalogItem {
    std::string name;
    Json dataSchema;
    ComponentBuilder builder;
};

struct Catalog {
    std::string id;
    std::vector<CatalogItem> items;

    const CatalogItem* find(const std::string& name) const {
        for (const auto& item : items)
            if (item.name == name) return &item;
        return nullptr;
    }
};

}  // namespace platform::genui
