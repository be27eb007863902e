#include "platform/router/gtk/navigator.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <map>
#include "platform/ui/discard_child.h"

namespace platform {

namespace {

constexpr const char* kRouterKey = "quorvane-router";
constexpr const char* kStateKey = "quorvane-route-state";
constexpr const char* kNavigatorKey = "quorvane-navigator";

Gtk::Widget* plainErrorPage(const RouterState& state) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<span size=\"x-large\" weight=\"bold\">Page not found</span>");
    auto* where = Gtk::make_managed<Gtk::Label>(state.uri.path());
    where->set_selectable(true);
    box->pack_start(*title, Gtk::PACK_SHRINK);
    box->pack_start(*where, Gtk::PACK_SHRINK);
    return box;
}

// What a page was built from: its path parameters and, while it is the leaf
// of its chain, the query. A parent below its child does not see the
// child's query, so it is not rebuilt for it.
std::string argumentsOf(const std::vector<PageEntry>& pages, std::size_t i) {
    bool leaf = i + 1 == pages.size() || pages[i + 1].imperative;
    return leaf ? pages[i].state.uri.toString() : pages[i].state.matchedLocation;
}

// Holds one page and its state.
class PageHost : public Gtk::Box {
public:
    PageHost(RouterState state, std::string arguments) : state_(std::move(state)), arguments_(std::move(arguments)) {
        g_object_set_data(G_OBJECT(gobj()), kStateKey, &state_);
    }
    const RouterState& state() const { return state_; }
    // The page is told of the new state when it listens for it; otherwise a
    // page whose arguments changed must be built again (true).
    bool setState(const RouterState& next, const std::string& arguments) {
        bool changed = next.uri.toString() != state_.uri.toString();
        bool argumentsChanged = arguments != arguments_;
        state_ = next;
        arguments_ = arguments;
        if (!changed || !page_) return false;
        if (auto* updates = dynamic_cast<RoutePageUpdates*>(page_)) {
            try {
                updates->routeStateChanged(state_);
            } catch (...) {
                reportUnhandledError(std::current_exception(), "route page update");
            }
            return false;
        }
        return argumentsChanged;
    }
    void setPage(Gtk::Widget* page) {
        if (page_) platform::discardChild(*this, *page_);
        page_ = page;
        pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
        page->show();
    }

    ~PageHost() override { rememberFocus(nullptr); }
    // The control that had the focus when another page came over this one,
    // given it back when this page is on top again; forgotten when it goes.
    void rememberFocus(Gtk::Widget* w) {
        if (focus_) g_object_remove_weak_pointer(G_OBJECT(focus_), reinterpret_cast<gpointer*>(&focus_));
        focus_ = w ? w->gobj() : nullptr;
        // A widget never named is named by its type: no name to find it by.
        focusName_ = w && w->get_name().raw() != G_OBJECT_TYPE_NAME(w->gobj()) ? w->get_name().raw() : std::string();
        if (focus_) g_object_add_weak_pointer(G_OBJECT(focus_), reinterpret_cast<gpointer*>(&focus_));
    }
    // The remembered control, or the one that took its place under the
    // same name (a feed draws a changed post's card anew).
    GtkWidget* rememberedFocus() {
        if (focus_ && gtk_widget_is_ancestor(focus_, GTK_WIDGET(gobj()))) return focus_;
        if (focusName_.empty()) return nullptr;
        return namedFocusable(GTK_WIDGET(gobj()));
    }

private:
    GtkWidget* namedFocusable(GtkWidget* w) const {
        if (gtk_widget_get_can_focus(w) && gtk_widget_get_mapped(w) && focusName_ == gtk_widget_get_name(w)) return w;
        if (!GTK_IS_CONTAINER(w)) return nullptr;
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        GtkWidget* found = nullptr;
        for (GList* l = children; l && !found; l = l->next) found = namedFocusable(GTK_WIDGET(l->data));
        g_list_free(children);
        return found;
    }

    RouterState state_;
    std::string arguments_;
    Gtk::Widget* page_ = nullptr;
    GtkWidget* focus_ = nullptr;
    std::string focusName_;
};

class NavigatorWidget : public Gtk::Stack {
public:
    explicit NavigatorWidget(std::shared_ptr<Router> router) : router_(std::move(router)) {
        set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
        set_hexpand(true);
        set_vexpand(true);
        g_object_set_data(G_OBJECT(gobj()), kRouterKey, router_.get());
        g_object_set_data(G_OBJECT(gobj()), kNavigatorKey, this);
        stackListener_ = router_->addStackListener([this] { reconcile(); });
        signal_hierarchy_changed().connect([this](Gtk::Widget*) { connectToplevel(); });
        reconcile();
        router_->start();
    }
    ~NavigatorWidget() override {
        stackListener_.close();
        keyConnection_.disconnect();
    }

    bool back() { return router_->backDispatcher().handleBack(); }

private:
    void connectToplevel() {
        keyConnection_.disconnect();
        auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
        if (!top) return;
        // After the window's own handling: a focused control that takes the
        // key (an entry, an open dialog) keeps it.
        keyConnection_ = top->signal_key_press_event().connect(
            [this](GdkEventKey* ev) {
                if (!get_mapped()) return false;
                GdkModifierType mods = static_cast<GdkModifierType>(ev->state & gtk_accelerator_get_default_mod_mask());
                bool escape = ev->keyval == GDK_KEY_Escape && mods == 0;
                bool altLeft = (ev->keyval == GDK_KEY_Left || ev->keyval == GDK_KEY_KP_Left) && mods == GDK_MOD1_MASK;
                if (!escape && !altLeft) return false;
                return back();
            },
            true);
    }

    Gtk::Widget* errorPage(const RouterState& state) {
        if (router_->errorBuilder()) {
            try {
                RouteContext ctx = router_->context();
                if (Gtk::Widget* w = router_->errorBuilder()(ctx, state)) return w;
            } catch (...) {
                reportUnhandledError(std::current_exception(), "router error page");
            }
        }
        return plainErrorPage(state);
    }

    // A builder that throws or returns nothing shows the error page with the reason.
    template <class Build>
    Gtk::Widget* buildOrErrorPage(const PageEntry& entry, Build build) {
        std::string failure;
        try {
            RouteContext ctx = router_->context();
            if (Gtk::Widget* w = build(ctx)) return w;
            failure = "the page builder returned nothing";
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "the page could not be built";
        }
        RouterState failed = entry.state;
        failed.error = failure;
        return errorPage(failed);
    }

    Gtk::Widget* buildPage(const PageEntry& entry) {
        if (entry.page) {
            return buildOrErrorPage(entry, [&](RouteContext& ctx) -> Gtk::Widget* {
                Gtk::Widget* w = entry.page->builder(ctx);
                if (w && entry.page->fullscreenDialog) w->get_style_context()->add_class("fullscreen-dialog");
                return w;
            });
        }
        if (!entry.route) return errorPage(entry.state);
        if (!entry.route->builder) {
            // A route without a page of its own: a plain page naming it.
            return Gtk::make_managed<Gtk::Label>(entry.state.uri.toString());
        }
        return buildOrErrorPage(entry, [&](RouteContext& ctx) { return entry.route->builder(ctx, entry.state); });
    }

    void reconcile() {
        const auto& pages = router_->pages();
        std::map<std::string, PageHost*> next;
        bool focusLost = false;
        auto* before = dynamic_cast<PageHost*>(get_visible_child());
        Gtk::Widget* focusBefore = nullptr;
        if (before && hasFocusInside(*before))
            if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) focusBefore = top->get_focus();
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const PageEntry& entry = pages[i];
            std::string arguments = argumentsOf(pages, i);
            auto it = hosts_.find(entry.state.pageKey);
            if (it != hosts_.end()) {
                PageHost* kept = it->second;
                if (kept->setState(entry.state, arguments)) {
                    // Same page, new arguments: a page built from them is built again.
                    if (hasFocusInside(*kept)) focusLost = true;
                    kept->setPage(buildPage(entry));
                }
                next.emplace(entry.state.pageKey, kept);
                hosts_.erase(it);
                continue;
            }
            auto* host = Gtk::make_managed<PageHost>(entry.state, arguments);
            host->setPage(buildPage(entry));
            add(*host, entry.state.pageKey);
            host->show();
            next.emplace(entry.state.pageKey, host);
        }
        for (auto& [key, host] : hosts_) {
            if (host->has_focus() || hasFocusInside(*host)) focusLost = true;
            platform::discardChild(*this, *host);
        }
        hosts_ = std::move(next);
        if (pages.empty()) return;
        auto it = hosts_.find(pages.back().state.pageKey);
        if (it == hosts_.end()) return;
        PageHost* top = it->second;
        // Compared with what showed before: a discarded top has already
        // handed the stack to the page under it.
        bool changedTop = get_visible_child() != top || (before != nullptr && before != top);
        if (changedTop && !focusLost) {
            if (auto* previous = get_visible_child()) focusLost = hasFocusInside(*previous);
        }
        if (changedTop && before && focusBefore) {
            for (auto& [key, host] : hosts_)
                if (host == before) before->rememberFocus(focusBefore);
        }
        set_visible_child(*top);
        // Back on a page: the control the member left it from.
        GtkWidget* back = changedTop ? top->rememberedFocus() : nullptr;
        if (back && gtk_widget_is_sensitive(back)) {
            top->rememberFocus(nullptr);
            gtk_widget_grab_focus(back);
            return;
        }
        if (focusLost) top->child_focus(Gtk::DIR_TAB_FORWARD);
    }

    bool hasFocusInside(Gtk::Widget& w) {
        auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
        if (!top) return false;
        Gtk::Widget* focus = top->get_focus();
        while (focus) {
            if (focus == &w) return true;
            focus = focus->get_parent();
        }
        return false;
    }

    std::shared_ptr<Router> router_;
    BackDispatcher::Registration stackListener_;
    sigc::connection keyConnection_;
    std::map<std::string, PageHost*> hosts_;
};

template <class T>
T* findUp(Gtk::Widget& widget, const char* key) {
    GtkWidget* w = widget.gobj();
    while (w) {
        if (void* data = g_object_get_data(G_OBJECT(w), key)) return static_cast<T*>(data);
        w = gtk_widget_get_parent(w);
    }
    return nullptr;
}

}  // namespace

Gtk::Widget* createNavigator(std::shared_ptr<Router> router) {
    return Gtk::make_managed<NavigatorWidget>(std::move(router));
}

Router* routerOf(Gtk::Widget& widget) { return findUp<Router>(widget, kRouterKey); }

const RouterState* routeStateOf(Gtk::Widget& widget) { return findUp<const RouterState>(widget, kStateKey); }

bool navigatorBack(Gtk::Widget& navigator) {
    auto* nav = findUp<NavigatorWidget>(navigator, kNavigatorKey);
    return nav ? nav->back() : false;
}

}  // namespace platform
