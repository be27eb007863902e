#include "platform/genui/surface_view.h"

#include <gtkmm/label.h>

namespace platform::genui {

namespace {

Gtk::Widget* placeholder() {
    auto* l = Gtk::make_managed<Gtk::Label>("This part of the answer could not be shown.");
    l->set_name("genui-component-failed");
    l->set_xalign(0);
    l->get_style_context()->add_class("dim-label");
    return l;
}

}  // namespace

SurfaceView::SurfaceView(A2uiConversation& conversation, std::string surfaceId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), conversation_(conversation), surfaceId_(std::move(surfaceId)) {
    set_name("genui-surface-" + surfaceId_);
    refresh();
}

SurfaceView::~SurfaceView() {
    detachAll();
    slots_.clear();
}

void SurfaceView::detach(Slot& slot) {
    if (Gtk::Container* parent = slot.holder->get_parent()) parent->remove(*slot.holder);
}

void SurfaceView::detachAll() {
    for (auto& [id, slot] : slots_) detach(slot);
}

void SurfaceView::markUsed(const std::string& id) {
    if (!used_.insert(id).second) return;
    auto it = slots_.find(id);
    if (it == slots_.end()) return;
    for (const auto& child : it->second.children) markUsed(child);
}

Gtk::Widget* SurfaceView::componentView(const std::string& componentId) const {
    auto it = slots_.find(componentId);
    return it == slots_.end() ? nullptr : it->second.view;
}

void SurfaceView::refresh() {
    for (Gtk::Widget* child : get_children()) remove(*child);
    used_.clear();
    const auto* surface = conversation_.controller().surface(surfaceId_);
    if (surface && surface->components.contains("root")) {
        std::set<std::string> building;
        if (Gtk::Widget* root = build("root", building)) {
            pack_start(*root, Gtk::PACK_SHRINK);
            root->show_all();
        }
    }
    // Components the surface no longer draws go with their state.
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (used_.contains(it->first)) {
            ++it;
            continue;
        }
        detach(it->second);
        it = slots_.erase(it);
    }
}

Gtk::Widget* SurfaceView::build(const std::string& id, std::set<std::string>& building) {
    auto& controller = conversation_.controller();
    const auto* surface = controller.surface(surfaceId_);
    auto report = [controller = &controller, surfaceId = surfaceId_, id](const std::string& name,
                                                                       const std::string& message) {
        controller->reportError({"RUNTIME_ERROR", surfaceId, std::nullopt, id,
                                 name.empty() ? std::nullopt : std::optional(name), message});
    };
    auto found = surface ? surface->components.find(id) : decltype(surface->components.end()){};
    if (!surface || found == surface->components.end()) {
        report("", "The surface has no component with this id.");
        return placeholder();
    }
    if (!building.insert(id).second) {
        report("", "The component contains itself.");
        return placeholder();
    }
    const Json& component = found->second;
    const std::string name = component.value("component", "");
    Slot& slot = slots_[id];
    if (!slot.holder) {
        slot.holder = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        slot.holder->set_name("genui-component-" + id);
    }
    if (slot.view && slot.name == name) {
        // Kept as it is, with the children it holds.
        markUsed(id);
        building.erase(id);
        return slot.holder.get();
    }
    used_.insert(id);
    // The children of the old view leave it before it goes.
    for (const auto& child : slot.children)
        if (auto c = slots_.find(child); c != slots_.end()) detach(c->second);
    slot.children.clear();
    for (Gtk::Widget* old : slot.holder->get_children()) slot.holder->remove(*old);
    slot.view = nullptr;
    slot.name = name;
    const Catalog* catalog = controller.catalogOf(surfaceId_);
    const CatalogItem* item = catalog ? catalog->find(name) : nullptr;
    Gtk::Widget* view = nullptr;
    if (!item) {
        report(name, "The catalog has no component of this name.");
    } else {
        Json data = component;
        data.erase("id");
        data.erase("component");
        // The builder reads its data once; the copy lives as long as the call.
        const std::string surfaceId = surfaceId_;
        A2uiConversation* conversation = &conversation_;
        ComponentContext context{
            data,
            id,
            name,
            surfaceId,
            [this, &building, id](const std::string& child) {
                slots_[id].children.push_back(child);
                Gtk::Widget* built = build(child, building);
                // A child already shown elsewhere moves here.
                if (Gtk::Container* parent = built->get_parent()) parent->remove(*built);
                return built;
            },
            [conversation, surfaceId, id](const std::string& action, Json payload) {
                conversation->dispatchAction(surfaceId, action, id, std::move(payload));
            },
            *surface->data,
            [surface](const std::string& other) -> const Json* {
                auto it = surface->components.find(other);
                return it == surface->components.end() ? nullptr : &it->second;
            },
            [report, name](const std::string& message) { report(name, message); }};
        try {
            ++builds_;
            view = item->builder(context);
        } catch (const std::exception&) {
            view = nullptr;
        }
        if (!view) report(name, "The component could not be built.");
    }
    if (!view) {
        // Drawn again next time, so a fixed component can take its place.
        slot.name.clear();
        view = placeholder();
        slot.holder->pack_start(*view, Gtk::PACK_SHRINK);
        building.erase(id);
        return slot.holder.get();
    }
    slot.view = view;
    slot.holder->pack_start(*view, Gtk::PACK_SHRINK);
    building.erase(id);
    return slot.holder.get();
}

}  // namespace platform::genui
