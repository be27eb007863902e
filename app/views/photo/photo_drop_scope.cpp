#include "app/views/photo/photo_drop_scope.h"

#include <filesystem>
#include <system_error>

#include "platform/ui/file_drop.h"

namespace quorvane {

void PhotoDropScopeState::setDragging(bool dragging) {
    if (dragging_ == dragging) return;
    dragging_ = dragging;
    // Copied: a listener may stop listening while it hears.
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners)
        if (listeners_.count(id)) listener(dragging);
}

std::function<void()> PhotoDropScopeState::listenDragging(std::function<void(bool)> listener) {
    const int id = nextListener_++;
    listeners_[id] = std::move(listener);
    std::weak_ptr<PhotoDropScopeState> weak = weak_from_this();
    return [weak, id] {
        if (auto self = weak.lock()) self->listeners_.erase(id);
    };
}

std::function<void()> PhotoDropScopeState::attach(Handler handler) {
    const int id = nextHandlerId_++;
    handler_ = std::move(handler);
    handlerId_ = id;
    std::weak_ptr<PhotoDropScopeState> weak = weak_from_this();
    return [weak, id] {
        auto self = weak.lock();
        if (!self || self->handlerId_ != id) return;
        self->handler_ = nullptr;
        self->handlerId_ = 0;
    };
}

void PhotoDropScopeState::handleDrop(const std::vector<DroppedItem>& items) {
    setDragging(false);
    if (isCurrent && !isCurrent()) return;
    if (!handler_) return;
    // Held: the handler may detach itself while it runs.
    Handler handler = handler_;
    handler(items);
}

std::vector<DroppedItem> droppedItemsFromPaths(const std::vector<std::string>& paths) {
    std::vector<DroppedItem> items;
    items.reserve(paths.size());
    for (const auto& path : paths) {
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(path, ec);
        DroppedItem item;
        item.isFolder = !ec && std::filesystem::is_directory(status);
        std::uint64_t length = 0;
        if (!item.isFolder && !ec && std::filesystem::is_regular_file(status)) {
            const auto size = std::filesystem::file_size(path, ec);
            if (!ec) length = size;
        }
        item.file = PickedFile::onDisk(path, std::nullopt, length);
        items.push_back(std::move(item));
    }
    return items;
}

PhotoDropScope::PhotoDropScope(Gtk::Widget& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), state_(std::make_shared<PhotoDropScopeState>()) {
    set_name("photo-drop-scope");
    pack_start(page, Gtk::PACK_EXPAND_WIDGET);
    state_->isCurrent = [this] { return platform::widgetRouteIsCurrent(*this); };
    std::weak_ptr<PhotoDropScopeState> weak = state_;
    platform::FileDropCallbacks callbacks;
    callbacks.onEnter = [weak] {
        if (auto s = weak.lock()) s->setDragging(true);
    };
    callbacks.onLeave = [weak] {
        if (auto s = weak.lock()) s->setDragging(false);
    };
    callbacks.onDrop = [weak](const std::vector<std::string>& paths) {
        if (auto s = weak.lock()) s->handleDrop(droppedItemsFromPaths(paths));
    };
    target_ = std::make_unique<platform::FileDropTarget>(*this, std::move(callbacks));
}

PhotoDropScope::~PhotoDropScope() {
    target_.reset();
    state_->isCurrent = [] { return false; };
    state_->setDragging(false);
}

std::shared_ptr<PhotoDropScopeState> PhotoDropScope::maybeOf(Gtk::Widget& widget) {
    for (Gtk::Widget* w = &widget; w; w = w->get_parent())
        if (auto* scope = dynamic_cast<PhotoDropScope*>(w)) return scope->state_;
    return nullptr;
}

}  // namespace quorvane
