#include "platform/ui/provider_binding.h"

#include <gtkmm/widget.h>

#include <vector>

namespace platform {
namespace {

constexpr const char* kContainerKey = "quorvane-provider-container";
constexpr const char* kSubscriptionsKey = "quorvane-provider-subscriptions";

struct Subscriptions {
    std::vector<ProviderSubscription> all;
    ~Subscriptions() {
        for (auto& s : all) s.close();
    }
};

Subscriptions& subscriptionsOf(GtkWidget* w, bool create) {
    auto* subs = static_cast<Subscriptions*>(g_object_get_data(G_OBJECT(w), kSubscriptionsKey));
    if (!subs && create) {
        subs = new Subscriptions();
        g_object_set_data_full(G_OBJECT(w), kSubscriptionsKey, subs, [](gpointer p) { delete static_cast<Subscriptions*>(p); });
        // Destroyed means done, even while something still holds a reference.
        g_signal_connect(w, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                             g_object_set_data(G_OBJECT(widget), kSubscriptionsKey, nullptr);
                         }),
                         nullptr);
    }
    static Subscriptions empty;
    return subs ? *subs : empty;
}

}  // namespace

void ProviderScope::attach(Gtk::Widget& root, ProviderContainer& container) {
    g_object_set_data(G_OBJECT(root.gobj()), kContainerKey, &container);
}

ProviderContainer* ProviderScope::of(Gtk::Widget& widget) {
    for (GtkWidget* w = widget.gobj(); w; w = gtk_widget_get_parent(w))
        if (auto* c = static_cast<ProviderContainer*>(g_object_get_data(G_OBJECT(w), kContainerKey))) return c;
    return nullptr;
}

void ProviderBinding::keep(Gtk::Widget& widget, ProviderSubscription subscription) {
    if (gtk_widget_in_destruction(widget.gobj())) {
        subscription.close();
        return;
    }
    subscriptionsOf(widget.gobj(), true).all.push_back(std::move(subscription));
}

std::size_t ProviderBinding::subscriptionCount(Gtk::Widget& widget) {
    std::size_t n = 0;
    for (auto& s : subscriptionsOf(widget.gobj(), false).all)
        if (s.isActive()) ++n;
    return n;
}

}  // namespace platform
