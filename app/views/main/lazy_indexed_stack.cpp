#include "app/views/main/lazy_indexed_stack.h"

#include <algorithm>

namespace quorvane {

namespace {
constexpr const char* kStackKey = "quorvane-main-tab-stack";
}

LazyIndexedStack::LazyIndexedStack(std::vector<PageBuilder> children)
    : builders_(std::move(children)), pages_(builders_.size(), nullptr) {
    set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    set_hexpand(true);
    set_vexpand(true);
    // Pages off screen keep their size requests from deciding the layout.
    set_homogeneous(false);
    g_object_set_data(G_OBJECT(gobj()), kStackKey, this);
}

void LazyIndexedStack::setIndex(int index) {
    if (builders_.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(builders_.size()) - 1);
    auto i = static_cast<std::size_t>(index);
    if (!pages_[i]) {
        Gtk::Widget* page = builders_[i]();
        pages_[i] = page;
        add(*page, "slot-" + std::to_string(index));
        page->show();
        shown_.push_back(index);
    }
    set_visible_child(*pages_[i]);
    if (index != index_) {
        index_ = index;
        indexChanged_.emit(index);
    }
}

Gtk::Widget* LazyIndexedStack::pageAt(int index) const {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return nullptr;
    return pages_[static_cast<std::size_t>(index)];
}

}  // namespace quorvane
