#pragma once
// What the Discover parts' window tests share: the member sources that
// never touch the network, relation edges, a window with the overlay and
// snackbar hosts, and reading the texts a widget shows.
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/models/follow/follow_model.h"
#include "app/providers/user/user_lookups.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane::discovertest {

// The all-members list that never arrives.
class PendingMembers final : public AllUsersController {
public:
    platform::Future<MemberList> build() override { return platform::Promise<MemberList>().future(); }
};

// The lazy member map without its repository.
class NoLazyMembers final : public LazyUsersController {
public:
    UserMap build() override { return {}; }
};

inline FollowModel edge(const std::string& from, const std::string& to) {
    FollowModel f;
    f.id = from + ">" + to;
    f.followerId = from;
    f.followingId = to;
    f.followType = FollowKind::user;
    return f;
}

// A window of `width` by `height` showing `content` under an overlay host
// (dialogs, sheets) and a snackbar host, in `container`'s scope.
inline std::unique_ptr<Gtk::Window> windowWith(platform::ProviderContainer& container, Gtk::Widget& content,
                                               int width, int height) {
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, height);
    auto* overlays = Gtk::make_managed<platform::OverlayHost>();
    auto* snacks = Gtk::make_managed<platform::SnackbarHost>();
    snacks->add(content);
    overlays->add(*snacks);
    window->add(*overlays);
    platform::ProviderScope::attach(*window, container);
    window->show_all();
    return window;
}

// The texts of the shown labels and labelled buttons under `w`.
inline void collectTexts(Gtk::Widget* w, std::vector<std::string>& out) {
    if (!w || !w->get_visible()) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
    if (auto* b = dynamic_cast<Gtk::Button*>(w); b && !b->get_label().empty()) out.push_back(b->get_label());
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (auto* child : c->get_children()) collectTexts(child, out);
}

inline bool showsText(Gtk::Widget* root, const std::string& text) {
    std::vector<std::string> texts;
    collectTexts(root, texts);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The first shown button under `w` labelled `label`, or null.
inline Gtk::Button* buttonLabelled(Gtk::Widget* w, const std::string& label) {
    if (!w || !w->get_visible()) return nullptr;
    if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_label() == label) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (auto* child : c->get_children())
            if (auto* found = buttonLabelled(child, label)) return found;
    return nullptr;
}

inline std::string accessibleName(Gtk::Widget& w) {
    const char* n = atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(w.gobj())));
    return n ? n : "";
}

}  // namespace quorvane::discovertest
